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
class CJobsTableView;
class CLogFindBar;
class DetailsHost;
class FailureReasons;
class JobProgressCache;
class ManagerSession;
class QueueModel;
struct DetailRow;

class CTabCtrlView : public QWidget {
  public:
    // The tab control's own id: tab-change notices from any other id are not ours.
    static constexpr int kTabControlId = 59649;

    // The tabs of each set, by index.
    // The Jobs tab comes after the manager's own two, whose indices stay.
    enum ManagerTab { kManagerStatusTab = 0, kManagerConfigurationTab = 1, kJobsTab = 2 };
    enum JobTab {
        kJobSummaryTab = 0,
        kJobAdvancedTab = 1,
        kServerStatisticsTab = 2,
        kJobLogTab = 3
    };
    enum ServerTab { kServerStatusTab = 0, kServerSystemTab = 1, kServerLogTab = 2 };

    explicit CTabCtrlView(QWidget* parent = nullptr);
    // `reasons`, when given, gives a failed server's status its last error; `progress`, when
    // given, is what the jobs table shows of each job's progress (without it the table stays
    // empty).
    void Attach(ManagerSession& session, QueueModel& model, DetailsHost& host,
                FailureReasons* reasons = nullptr, JobProgressCache* progress = nullptr);
    // Stops the jobs table following the model (before the model goes).
    void Detach();

    // --- the Jobs tab ---
    CJobsTableView* JobsTable() { return jobs_; }
    bool JobsShown() const;
    // The jobs whose progress is worth asking: the table's rows in view and a margin, while
    // the Jobs tab shows; none otherwise.
    std::vector<int> VisibleJobs() const;
    // Whether the root's tabs open on the Jobs tab: it was the root's tab shown last. Kept in
    // the settings file across runs.
    bool JobsTabLast() const { return jobsTabLast_; }
    void SetJobsTabLast(bool last) { jobsTabLast_ = last; }
    // A job's summary is showing: filled again, to follow its progress.
    bool SummaryShown() const;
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
    // Fills the shown tab again as a tick of the live progress does: the focus stays where the
    // operator has it, in the manager box or the filter field as much as in the tree.
    void RefillInPlace();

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

    // --- finding in a log ---
    // The list shows a log's rows: a Log File tab whose cache file could be read.
    bool LogShown() const;
    // Opens the find bar under the log's rows, the focus in its field and its text chosen;
    // nothing while no log is shown. The bar stays open for the logs shown after, and hides
    // while another tab shows.
    void OpenFind();
    CLogFindBar* FindBar() { return find_; }
    // Whether a click on `widget`, in this pane, leaves the keyboard focus there rather than in
    // the tree: the jobs table, whose rows are chosen and opened with the keyboard, and the find
    // bar, which is typed into.
    bool KeepsFocus(const QWidget* widget) const;
    // The list's chosen rows to the clipboard as text lines; false when none is chosen.
    bool CopySelectedRows();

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
    // The list or the jobs table in the display area, as the tab wants.
    void ShowDisplay();
    // The list in the display area, the find bar under it while it is open and a log shows.
    void PlaceFindBar();

    ManagerSession* session_ = nullptr;
    QueueModel* model_ = nullptr;
    DetailsHost* host_ = nullptr;
    FailureReasons* reasons_ = nullptr;
    QueueSelection selection_;
    bool fillsHeld_ = false;
    bool keepFocus_ = false; // within RefillInPlace
    QTabBar* tabs_;
    CPropertyListCtrl* list_;
    CJobsTableView* jobs_;
    CLogFindBar* find_;
    bool jobsTabLast_ = false;
    int tabSetKind_ = -1;
    bool listCreated_ = false;
    bool widthsSet_ = false;
    bool shownWidthsSet_ = false;
    bool scrollToEnd_ = false;
    bool logShown_ = false; // the fill under way shows a log
};
