#pragma once
// CServerTree: the queue tree, the left pane of the main window. A view over QueueTreeModel
// that builds its items from the queue model, keeps its view state across a reload, and tells
// the main window what its selection stands for.

#include "control/queue_selection.h"
#include "net/queue_model.h"
#include "platform/window_timers.h"
#include "queue_tree_model.h"

#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

// What a Refresh keeps of the tree: the expanded jobs, and the selected item by its text and
// its parent's text.
struct TreeViewState {
    bool hadSelection = false;
    std::string text;
    std::string parentText;
    std::vector<std::string> expanded; // job names
};

class CServerTree : public QTreeView {
  public:
    explicit CServerTree(QWidget* parent = nullptr);

    QueueTreeModel* Items() { return items_; }
    const QueueTreeModel* Items() const { return items_; }
    void DeleteAllItems();

    // Empties the tree, inserts the root, runs `load` (which fills the model) and, when it
    // succeeds, inserts every job and its servers with their images and opens the root.
    // The model keeps each item's handle. false when the load failed: only the root is left.
    bool Rebuild(QueueModel& model, const std::function<int()>& load);

    // What an item stands for in the model.
    QueueSelection SelectionOf(const QModelIndex& index, const QueueModel& model) const;

    // The root and every job opened; every job closed, the root left as it was. A server
    // hidden by a collapse gives the selection to its job, as the tree control does.
    void ExpandAll();
    void CollapseAll();

    TreeViewState SaveViewState() const;
    // Opens the jobs that were open (when any was), then selects the item that was selected,
    // found again by its text and its parent's; the last visible item when it is gone.
    void RestoreViewState(const TreeViewState& state);

    // The selected item, or an invalid index.
    QModelIndex SelectedItem() const;
    void SelectItem(const QModelIndex& index);

    // Posts the focus command to the main window and starts the drag-scroll timer.
    void OnInitialUpdate(const std::function<void()>& postFocusCommand);
    WindowTimers& Timers() { return timers_; }

    // Set by the main window.
    std::function<void(const QModelIndex&)> onSelectionChanged;
    std::function<void()> onDeleteKey;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Connecting lines and plus/minus buttons: the farm's structure reads at a glance, in
    // every style (most Qt styles draw arrows without lines).
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

  private:
    void OnTimer(int id);

    QueueTreeModel* items_;
    WindowTimers timers_;
};
