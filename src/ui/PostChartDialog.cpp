#include "ui/PostChartDialog.h"

#include "ui/PostChart.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace hmr {

PostChartDialog::PostChartDialog(QWidget* parent)
    : QDialog(parent), m_chart(new PostChart(this)),
      m_cmdClose(new QPushButton(QStringLiteral("閉じる"), this))
{
    setObjectName(QStringLiteral("frmChart"));
    setWindowTitle(QStringLiteral("投稿数の推移"));
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    m_cmdClose->setDefault(true);
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_chart, 1);
    layout->addLayout(buttons);
}

} // namespace hmr
