#pragma once

#include <QDialog>

class QPushButton;

namespace hmr {

class PostChart;

// The window of the chart of messages over time: the chart, which takes
// the window's room as it is resized, and a button that closes the window.
class PostChartDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PostChartDialog(QWidget* parent = nullptr);

    PostChart* chart() const { return m_chart; }
    QPushButton* cmdClose() const { return m_cmdClose; }

private:
    PostChart* m_chart;
    QPushButton* m_cmdClose;
};

} // namespace hmr
