#pragma once
// CServerTree: the queue tree, the left pane of the main window. A view over QueueTreeModel
// that builds its items from the queue model, keeps its view state across a reload, tells
// the main window what its selection stands for, reorders jobs by drag and drop and offers
// the window's commands on a pop-up menu.
//
// The mouse is handled here as the tree control of the program's first platform handles it:
// a left press on an item waits to see whether it becomes a drag, and only a click selects;
// the right button opens the menu on release. Qt's own drag (QDrag) is not used: it cannot
// give the drag's pictures and hit rules, and it returns at once on the offscreen platform.

#include "control/queue_selection.h"
#include "details/job_overview.h"
#include "net/queue_listener.h"
#include "net/queue_model.h"
#include "platform/window_timers.h"
#include "queue_tree_model.h"
#include "tree_item_delegate.h"

#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DragPicture;
class QMenu;
class TreeHost;

// What a Refresh keeps of the tree: the expanded jobs, and the selected item by its text and
// its parent's text.
struct TreeViewState {
    bool hadSelection = false;
    std::string text;
    std::string parentText;
    std::vector<std::string> expanded; // job names
};

// Where a point lies relative to the items. Inside the viewport a row's zones run from the
// left: indent, expand button (a job with servers), icon, label, right of the text.
enum class TreeHitZone {
    BelowItems, // inside the viewport, below the last item
    Indent,
    Button,
    Icon,
    Label,
    RightOfText,
    Above,
    Below,
    ToLeft,
    ToRight,
};

struct TreeHit {
    QModelIndex item; // the row's item; invalid outside the viewport and below the items
    TreeHitZone zone = TreeHitZone::BelowItems;
    bool OnItem() const { return zone == TreeHitZone::Icon || zone == TreeHitZone::Label; }
};

class CServerTree : public QTreeView, public QueueListener {
  public:
    explicit CServerTree(QWidget* parent = nullptr);
    ~CServerTree() override;

    // The model the tree shows, follows and the drag rewrites, and the window the tree reports
    // to. Until then the tree only shows what Rebuild put in it: no drag, no menu, no commands.
    // From then on every load of the model rebuilds the tree as it goes, and a state set in
    // the model shows in its icons at once.
    void Attach(QueueModel& model, TreeHost& host);
    // Stops following the model and reporting to the host (before either goes away).
    void Detach();

    QueueTreeModel* Items() { return items_; }
    const QueueTreeModel* Items() const { return items_; }
    void DeleteAllItems();

    // What a load does through the model's notices, for a model filled by other means:
    // empties the tree, inserts the root, runs `load` (which fills the model) and, when it
    // succeeds, inserts every job and its servers with their images and opens the root.
    // The model keeps each item's handle. false when the load failed: only the root is left.
    // `load` may call the function it is given with each job's index as soon as the job's
    // entries are in place: its rows are then worked out while those entries are still in
    // cache. Jobs it does not report are worked out after it returns.
    using JobReport = std::function<void(int job)>;
    bool Rebuild(QueueModel& model, const std::function<int(const JobReport&)>& load);

    // What an item stands for in the model the tree is attached to; kind and texts only before.
    QueueSelection SelectionOf(const QModelIndex& index) const;
    // What the selected item stands for.
    QueueSelection CurrentSelection() const { return SelectionOf(SelectedItem()); }

    // The root and every job opened; every job closed, the root left as it was. A server
    // hidden by a collapse gives the selection to its job, as the tree control does.
    // On a big farm Expand All opens at once the jobs down to the bottom of the viewport, and
    // the rest in steps of a few milliseconds from the event loop, in order: the window shows
    // the opened tree and answers at once instead of laying out a million rows first. A key,
    // the wheel or the scroll bar (the operator moves through the whole tree), scrolling to a
    // row further down, a change of the rows, or a job left to open hidden by the filter
    // meanwhile, first opens all that is left in one layout; Collapse All drops it.
    void ExpandAll();
    void CollapseAll();
    // Jobs Expand All has still to open.
    bool ExpandAllPending() const { return tailNext_ < tailEnd_; }
    // Opens them now, in the one layout the view does next.
    void FinishExpandAll();

    // Jobs Expand All has still to open count as open.
    TreeViewState SaveViewState() const;
    // Opens the jobs that were open (when any was), then selects the item that was selected,
    // found again by its text and its parent's; the last visible item when it is gone.
    void RestoreViewState(const TreeViewState& state);

    // The operator's filter (JobMatchesFilter): the jobs it does not keep are hidden with their
    // servers; the root always shows. Rows are hidden only: the selection, the model and what
    // the commands act on stay as they are. Kept across loads and state changes.
    void SetFilter(std::string text);
    const std::string& Filter() const { return filter_; }
    // Jobs shown under the filter, of the jobs there are.
    int JobsShown() const { return jobsShown_; }

    // The jobs (model indices) with a failed server shown in the viewport or selected: whose
    // logs are worth bringing up to date for their servers' tool tips and status.
    std::vector<int> JobsWithFailedServersInView() const;

    // The selected item, or an invalid index.
    QModelIndex SelectedItem() const;
    void SelectItem(const QModelIndex& index);

    // Posts the focus command to the main window.
    void OnInitialUpdate(const std::function<void()>& postFocusCommand);
    WindowTimers& Timers() { return timers_; }

    // --- hit-testing, in viewport coordinates ---
    TreeHit HitTest(const QPoint& point) const;
    TreeItemParts ItemParts(const QModelIndex& index) const;

    // --- the drag ---
    bool Dragging() const { return dragging_; }
    // The item drawn as the drop target, or an invalid index.
    QModelIndex DropHighlight() const { return dropTarget_; }
    const DragPicture* Picture() const { return picture_; }

    // --- the pop-up menu ---
    // Built once with the tree; its actions carry their command ids as data.
    QMenu* ContextMenu() const { return contextMenu_; }
    // Shows the menu with its top-left corner at a screen position and answers the chosen
    // entry, or nullptr when it was dismissed. QMenu::exec unless replaced (tests read the
    // entries and choose one without a nested event loop).
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& screenPos)>;
    void SetMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
    // A command of the pop-up menu, for the selected item.
    void OnCommand(int id);
    // The menu at a screen position with its entries enabled as `enabled` says (Expand All and
    // Collapse All always): the entry chosen, or nullptr. What it is for is the caller's.
    // `text`, when given, names an entry afresh where it answers a text (a count in it).
    QAction* RunContextMenu(const QPoint& at, const std::function<bool(int id)>& enabled,
                            const std::function<QString(int id)>& text = {});

    // --- QueueListener ---
    void QueueLoadStarted() override;
    void JobLoaded(int job) override;
    void QueueLoaded(const QueueChanges& changes) override;
    void QueueCleared() override;
    void JobStateSet(int job, uint16_t state) override;
    void EntryStateSet(int job, int entry, int32_t state) override;
    // The job's item goes; when it or one of its servers was selected, the selection moves to
    // the next job, the one before, or the root, as the tree control does, and its tabs fill.
    void JobRemoved(int job, std::string_view name) override;
    void AllJobsRemoved() override { countsStale_ = true; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Scrolling to a row that the jobs Expand All has still to open would push down opens them
    // first, so that the row stays where it is shown.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // While a drop target is highlighted, it is the one highlighted item: the selected item
    // (the dragged job) is drawn plain.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    // Connecting lines and plus/minus buttons: the farm's structure reads at a glance, in
    // every style (most Qt styles draw arrows without lines).
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

  private:
    // A rebuild under way: the root is in, the jobs' rows are worked out as the load lands
    // them, and go in all at once when it completes.
    struct Build {
        QueueModel* model = nullptr;
        std::vector<TreeJobItem> jobs;
        // the server found at each entry position of the job before, and its id
        std::vector<uint32_t> lastId;
        std::vector<int> lastServer;
        // lastServer as the jobs with unmade rows read it, while it holds
        std::shared_ptr<const std::vector<int>> layout;
    };
    void BeginBuild(QueueModel& model);
    void BuildUpTo(int last);
    void BuildJob(int job);
    void FinishBuild();
    void AbandonBuild();

    // One step of Expand All's rest: jobs opened one by one until the step's time is up.
    void ExpandAllStep();
    void DropExpandAll();

    void BuildContextMenu();
    // Shows or hides every job row by the filter (one job row when `row` is given).
    void ApplyFilter(int row = -1);
    void RemoveJobItem(std::string_view name);
    void OnTimer(int id);
    void OnBeginDrag(const QPoint& cursor);
    void OnDragMove(const QPoint& cursor);
    void OnDrop(const QPoint& cursor);
    // Ends a drag, dropped or cancelled: no highlight, the window's flag cleared, the cursor
    // shown again, the mouse released. Nothing when no drag is under way.
    void EndDrag();
    void ScrollStep(const QModelIndex& item);
    void OnRightClick(const QPoint& point, const QPoint& cursor);
    void SetDropHighlight(const QModelIndex& index);
    // Selects `index` and reports it even when it was the selected item already.
    void SelectAsNewItem(const QModelIndex& index);
    QModelIndex FirstVisibleItem() const;
    void HideCursor();
    void ShowCursor();

    QueueTreeModel* items_;
    QueueModel* model_ = nullptr;
    std::unique_ptr<Build> build_;
    std::string filter_;
    int jobsShown_ = 0;
    // every job's servers counted, for the filter's state words; worked out again after a load
    std::vector<JobServerCounts> counts_;
    bool countsStale_ = true;
    TreeHost* host_ = nullptr;
    WindowTimers timers_;

    QMenu* contextMenu_ = nullptr;
    MenuRunner menuRunner_;

    // --- the drag ---
    DragPicture* picture_;
    QPixmap itemPicture_; // the dragged item's picture
    bool dragging_ = false;
    bool imageInside_ = false; // the item's picture shows (true) or the no-entry sign
    bool scrollUp_ = false;
    bool scrollDown_ = false;
    QPoint hotSpot_;    // screen position of the dragged item's top-left corner at the start
    QPoint dragOffset_; // the cursor minus hotSpot_; the picture is drawn at cursor - offset
    QRect treeRect_;    // the viewport in screen coordinates, at the start
    QPersistentModelIndex draggedItem_;
    QPersistentModelIndex dropTarget_;
    QPoint lastCursor_; // screen position of the last mouse event of the drag
    bool cursorHidden_ = false;
    TreeItemDelegate* delegate_;

    // --- what Expand All has still to open: job rows [tailNext_, tailEnd_), but those closed
    // by hand meanwhile (tailClosed_, by row). Rows hold until the next change of rows, which
    // opens them first.
    QTimer* tailTimer_;
    int tailNext_ = 0;
    int tailEnd_ = 0;
    std::vector<bool> tailClosed_;

    // A left press on an item that is neither a click nor a drag yet.
    bool pressPending_ = false;
    // The left button went down on an item: its moves and release are the tree's own.
    bool leftPressOwned_ = false;
    QPoint pressPoint_;
    QPoint pressCursor_;
    Qt::KeyboardModifiers pressModifiers_;
    QPersistentModelIndex pressItem_;
};
