#pragma once

#include "dialogs/TwipsDialog.h"

#include <QPixmap>
#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace hmr {

class MessageBoxes;
struct StoreError;
class Workspace;

// The settings dialog: the choice of one of the six pane layouts, the
// deletion of everything imported from chosen past-log files, and the
// categories' display aliases. The layout goes back to the caller through
// Layout; the deletions and aliases are written to the store by the dialog
// itself, in one transaction, once the user has confirmed with OK.
class frmSetting : public TwipsDialog
{
    Q_OBJECT
public:
    // The store the dialog reads and writes, asked for at each use: a
    // compaction replaces the process-wide handles between two showings.
    using StoreSource = std::function<Workspace&()>;
    // The process-wide StoreWorkspace.
    static Workspace& processStore();

    explicit frmSetting(MessageBoxes& boxes, StoreSource store = processStore,
                        QWidget* parent = nullptr);
    ~frmSetting() override;

    // The layout number, written by the caller before ShowEx and by OK.
    qint32 Layout() const { return m_layout; }
    void setLayout(qint32 o_Layout) { m_layout = o_Layout; }
    using QDialog::setLayout;

    // True when, in the last showing, the user confirmed a deletion or set
    // an alias: the store changed, so the tree must be rebuilt.
    bool ReLoad() const { return m_reload; }

    // Places the dialog at the owner's top-left corner, fills it from the
    // store and shows it modally. When the user left it with OK, writes the
    // store (a failure is shown, and rolled back) and returns true; false for
    // Cancel, Esc and the close box.
    bool ShowEx(QWidget* o_Owner);

    // Writes the ticked files' deletions and every listed alias in one
    // transaction; true when committed, false after the error box.
    bool SaveSetting();

    // Runs the store work of SaveSetting and returns when it has ended; the
    // window gives one that runs it off its thread while it repaints. By
    // default the work runs in the call itself.
    using WorkRunner = std::function<void(const std::function<void()>&)>;
    void setWorkRunner(WorkRunner runner) { m_runWork = std::move(runner); }

    // The 45 x 45 pixel sketch of layout n's pane outlines that its option
    // shows, drawn from the same arrangement as the main window's panes; the
    // area outside the panes is transparent.
    static QPixmap layoutSketch(qint32 layout);

    // Events.
    void tbsSeting_Click();
    void lsvCat_ItemClick();
    void cmdSet_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The controls.
    QTabBar* tbsSeting() const { return m_tbsSeting; }
    QGroupBox* fraSetting(int index) const { return m_fraSetting.at(std::size_t(index)); }
    QPushButton* optLayout(int index) const { return m_optLayout.at(std::size_t(index)); }
    QListWidget* lstLogFile() const { return m_lstLogFile; }
    QTreeWidget* lsvCat() const { return m_lsvCat; }
    QLabel* lblCat() const { return m_lblCat; }
    QLineEdit* txtAlias() const { return m_txtAlias; }
    QPushButton* cmdSet() const { return m_cmdSet; }

public slots:
    // Esc: the same as Cancel.
    void reject() override;

protected:
    // The close box unloads the dialog: the next ShowEx loads it afresh.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    bool LoadSettings();
    void selectLayoutOption(qint32 layout);
    void showStoreError(const StoreError& error);

    MessageBoxes& m_boxes;
    StoreSource m_store;
    WorkRunner m_runWork;

    qint32 m_layout = 0;
    bool m_reload = false;
    bool m_cancelled = true;
    bool m_loaded = false;
    QWidget* m_owner = nullptr;

    QTabBar* m_tbsSeting = nullptr;
    std::array<QGroupBox*, 3> m_fraSetting{};
    std::array<QPushButton*, 6> m_optLayout{};
    QListWidget* m_lstLogFile = nullptr;
    QTreeWidget* m_lsvCat = nullptr;
    QLabel* m_lblCat = nullptr;
    QLineEdit* m_txtAlias = nullptr;
    QPushButton* m_cmdSet = nullptr;
};

} // namespace hmr
