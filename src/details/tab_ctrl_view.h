#pragma once
// CTabCtrlView: the details pane on the right, a tab control over one PROPERTY/VALUE list.
// The tabs offered follow the kind of the item selected in the tree; every change of item or
// tab empties the list and fills it again, asking the manager where the tab needs it. The pane
// is handed the session, the model and its host when it is attached, and the selection when
// the tree's changes; it knows nothing of the main window.

#include "control/queue_selection.h"
#include "details/log_grammar.h"

#include <QTabBar>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPropertyListCtrl;
class DetailsHost;
class FailureReasons;
class ManagerSession;
class QueueModel;
struct DetailRow;

class CTabCtrlView : public QWidget {
  public:
    // The tab control's own id: tab-change notices from any other id are not ours.
    static constexpr int kTabControlId = 59649;

    // The tabs of each set, by index.
    enum ManagerTab { kManagerStatusTab = 0, kManagerConfigurationTab = 1 };
    enum JobTab {
        kJobSummaryTab = 0,
        kJobAdvancedTab = 1,
        kServerStatisticsTab = 2,
        kJobLogTab = 3
    };
    enum ServerTab { kServerStatusTab = 0, kServerSystemTab = 1, kServerLogTab = 2 };

    explicit CTabCtrlView(QWidget* parent = nullptr);
    // `reasons`, when given, gives a failed server's status its last error.
    void Attach(ManagerSession& session, QueueModel& model, DetailsHost& host,
                FailureReasons* reasons = nullptr);
    // The item now selected in the tree; the next fill shows it.
    void SetSelection(const QueueSelection& selection) { selection_ = selection; }
    const QueueSelection& Selection() const { return selection_; }
    // While held (a Refresh rebuilding the tree), tab and selection changes fill nothing.
    void HoldFills(bool hold) { fillsHeld_ = hold; }

    QTabBar* Tabs() { return tabs_; }
    CPropertyListCtrl* List() { return list_; }

    // Creates the list in the display area and sets its column widths from its width.
    void OnInitialUpdate();
    void ShowTabsForKind(int kind);
    void OnTabSelChange(int controlId);

    // --- rows, added at increasing positions ---
    void AddHeaderRow(int position, const std::string& text);
    int AddPropertyRow(int position, std::string_view label, std::string_view value);
    void RemoveAllRows();
    // A fill's rows, at positions from 0.
    void AddRows(const std::vector<DetailRow>& rows);
    // A log's rows from its cache file, or "Not Available" when there is no file. The rows
    // are read from the file as the list shows them; the same file shown again after it grew
    // keeps the rows it had and adds the new ones.
    void ShowLog(const std::string& path, const LogGrammar& grammar);
    int RowCount() const;
    // The two texts of a row as shown, the label with its indent.
    std::string RowProperty(int row) const;
    std::string RowValue(int row) const;

    // Cleared at shut-down so that the list stops laying itself out.
    void SetListCreated(bool created) { listCreated_ = created; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // false when the fill must stop at once: the query lost the connection
    bool Fill(int tab);
    void SetShownColumnWidths();
    bool FillJob(int tab);
    bool FillServer(int tab);
    bool FillManager(int tab);

    ManagerSession* session_ = nullptr;
    QueueModel* model_ = nullptr;
    DetailsHost* host_ = nullptr;
    FailureReasons* reasons_ = nullptr;
    QueueSelection selection_;
    bool fillsHeld_ = false;
    QTabBar* tabs_;
    CPropertyListCtrl* list_;
    int tabSetKind_ = -1;
    bool listCreated_ = false;
    bool widthsSet_ = false;
    bool shownWidthsSet_ = false;
    bool scrollToEnd_ = false;
    bool logShown_ = false; // the fill under way shows a log
};
