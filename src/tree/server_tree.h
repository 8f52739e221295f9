#pragma once
// CServerTree: the queue tree, the left pane of the main window. A view over QueueTreeModel;
// the main window fills it (RebuildQueueTree) and reacts to its selection.

#include "platform/window_timers.h"
#include "queue_tree_model.h"

#include <QTreeView>

#include <functional>

class CServerTree : public QTreeView {
  public:
    explicit CServerTree(QWidget* parent = nullptr);

    QueueTreeModel* Items() { return items_; }
    const QueueTreeModel* Items() const { return items_; }
    void DeleteAllItems();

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

  private:
    void OnTimer(int id);

    QueueTreeModel* items_;
    WindowTimers timers_;
};
