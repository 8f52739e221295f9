#include "server_tree.h"

#include "res/resource_ids.h"
#include "tree_images.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

CServerTree::CServerTree(QWidget* parent)
    : QTreeView(parent), items_(new QueueTreeModel(this)),
      timers_(this, [this](int id) { OnTimer(id); }) {
    setHeaderHidden(true);
    setModel(items_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // expand buttons and connecting lines, but none at the root level: the root has no button
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setUniformRowHeights(true); // half a million rows lay out without measuring each
    setIconSize(QSize(16, 16));
    setIndentation(19);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (onSelectionChanged) {
                    onSelectionChanged(current);
                }
            });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (SelectedItem().parent() == index && index.isValid()) {
            SelectItem(index);
        }
    });
}

void CServerTree::DeleteAllItems() {
    items_->Clear();
}

bool CServerTree::Rebuild(QueueModel& model, const std::function<int()>& load) {
    DeleteAllItems();
    items_->InsertRoot("Render Queue", kRootImage);
    if (load() == 0) {
        return false;
    }

    std::vector<std::string> serverNames;
    serverNames.reserve(static_cast<size_t>(model.ServerCount()));
    for (const ServerRecord& s : model.Servers()) {
        serverNames.emplace_back(FieldText(s.name));
    }
    std::vector<TreeJobItem> jobs(static_cast<size_t>(model.JobCount()));
    // Jobs list their servers in the same (name) order, so the server found at a position in
    // one job is nearly always the one at that position in the next: look up only on a miss.
    std::vector<std::pair<uint32_t, int>> lastAt;
    for (int j = 0; j < model.JobCount(); ++j) {
        const JobEntry& entry = model.Job(j);
        TreeJobItem& item = jobs[static_cast<size_t>(j)];
        item.name = std::string(FieldText(entry.record.name));
        item.text = NameToDisplay(item.name);
        item.image = JobImage(model, j);
        item.handle = items_->NewHandle();
        model.SetJobTreeItem(j, item.handle);
        item.servers.reserve(entry.entries.size());
        if (lastAt.size() < entry.entries.size()) {
            lastAt.resize(entry.entries.size(), {0, -1});
        }
        for (size_t e = 0; e < entry.entries.size(); ++e) {
            const uint32_t id = entry.entries[e].serverId;
            int server = lastAt[e].second;
            if (server < 0 || lastAt[e].first != id) {
                server = model.FindServerById(id);
                lastAt[e] = {id, server};
            }
            if (server < 0) {
                continue; // a server the table does not know gets no item
            }
            const TreeItemHandle handle = items_->NewHandle();
            model.SetEntryTreeItem(j, static_cast<int>(e), handle);
            item.servers.push_back(
                {server, ServerImage(entry.record.state, entry.entries[e].state), handle});
        }
    }
    items_->AppendJobs(std::move(jobs), std::move(serverNames));
    expand(items_->RootIndex());
    setFocus();
    return true;
}

QueueSelection CServerTree::SelectionOf(const QModelIndex& index, const QueueModel& model) const {
    const int kind = QueueTreeModel::KindOf(index);
    switch (kind) {
    case kKindJob:
        return ResolveSelection(model, kind, items_->RawText(index), {});
    case kKindServer:
        return ResolveSelection(model, kind, items_->RawText(index.parent()),
                                items_->RawText(index));
    default:
        return ResolveSelection(model, kind, {}, {});
    }
}

void CServerTree::ExpandAll() {
    expand(items_->RootIndex());
    for (int j = 0; j < items_->JobCount(); ++j) {
        expand(items_->JobIndex(j));
    }
}

void CServerTree::CollapseAll() {
    const QModelIndex root = items_->RootIndex();
    const bool rootOpen = isExpanded(root);
    const QModelIndex current = SelectedItem();
    const QModelIndex keep =
        QueueTreeModel::KindOf(current) == kKindServer ? current.parent() : current;
    {
        // The view moves the current item by itself while everything is collapsed; that
        // passing selection would fill its tabs (and ask the manager) for nothing.
        const QSignalBlocker block(selectionModel());
        // One relayout for the whole tree: collapsing job by job shifts the view's list of
        // visible rows once per job, which on a big farm takes seconds.
        collapseAll();
        if (rootOpen) {
            expand(root);
        }
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    }
    if (keep != current) {
        SelectItem(keep); // a hidden server gives the selection to its job, tabs filled
    }
}

TreeViewState CServerTree::SaveViewState() const {
    TreeViewState state;
    const QModelIndex selected = SelectedItem();
    state.hadSelection = selected.isValid();
    if (state.hadSelection) {
        state.text = items_->RawText(selected);
        if (selected.parent().isValid()) {
            state.parentText = items_->RawText(selected.parent());
        }
    }
    if (items_->ItemCount() >= 2) {
        for (int j = 0; j < items_->JobCount(); ++j) {
            if (isExpanded(items_->JobIndex(j))) {
                state.expanded.push_back(items_->JobItem(j).name);
            }
        }
    }
    return state;
}

void CServerTree::RestoreViewState(const TreeViewState& state) {
    if (!state.expanded.empty()) { // with no job expanded, the rebuild's expansion stands
        for (int j = 0; j < items_->JobCount(); ++j) {
            const std::string& name = items_->JobItem(j).name;
            const bool open = std::find(state.expanded.begin(), state.expanded.end(), name) !=
                              state.expanded.end();
            setExpanded(items_->JobIndex(j), open);
        }
    }

    const QModelIndex root = items_->RootIndex();
    QModelIndex pick = root;
    if (state.hadSelection && root.isValid() && items_->RawText(root) != state.text) {
        QModelIndex last = root;
        pick = QModelIndex();
        for (QModelIndex at = root; at.isValid(); at = indexBelow(at)) {
            last = at;
            if (items_->RawText(at) == state.text &&
                (state.parentText.empty() ||
                 (at.parent().isValid() && items_->RawText(at.parent()) == state.parentText))) {
                pick = at;
                break;
            }
        }
        if (!pick.isValid()) {
            pick = last;
        }
    }
    if (pick.isValid()) {
        SelectItem(pick);
    }
}

QModelIndex CServerTree::SelectedItem() const {
    return selectionModel()->currentIndex();
}

void CServerTree::SelectItem(const QModelIndex& index) {
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (index.isValid()) {
        scrollTo(index);
    }
}

void CServerTree::OnInitialUpdate(const std::function<void()>& postFocusCommand) {
    postFocusCommand();
    timers_.SetTimer(ids::kDragScrollTimer, 100);
}

void CServerTree::OnTimer(int /*id*/) {
    // drag scrolling arrives with job reordering; nothing to scroll without a drag
}

void CServerTree::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        if (onDeleteKey) {
            onDeleteKey();
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CServerTree::drawBranches(QPainter* painter, const QRect& rect,
                               const QModelIndex& index) const {
    // The columns of the branch area, from the left: one per ancestor below the root level,
    // then the item's own.
    std::vector<QModelIndex> chain;
    for (QModelIndex at = index; at.isValid() && at.parent().isValid(); at = at.parent()) {
        chain.push_back(at);
    }
    if (chain.empty()) {
        return;
    }
    const int indent = indentation();
    const int columns = static_cast<int>(chain.size());
    const int left = rect.right() + 1 - columns * indent;
    const int midY = rect.top() + rect.height() / 2;
    auto hasNextSibling = [&](const QModelIndex& i) {
        return i.row() + 1 < model()->rowCount(i.parent());
    };

    painter->save();
    QPen dots(QColor(128, 128, 128));
    dots.setStyle(Qt::DotLine);
    painter->setPen(dots);
    for (int c = 0; c < columns; ++c) {
        const QModelIndex& at = chain[static_cast<size_t>(columns - 1 - c)];
        const int midX = left + c * indent + indent / 2;
        if (c == columns - 1) {
            painter->drawLine(midX, rect.top(), midX, hasNextSibling(at) ? rect.bottom() : midY);
            painter->drawLine(midX, midY, left + (c + 1) * indent, midY);
        } else if (hasNextSibling(at)) {
            painter->drawLine(midX, rect.top(), midX, rect.bottom());
        }
    }
    if (model()->hasChildren(index)) {
        const int midX = left + (columns - 1) * indent + indent / 2;
        const QRect box(midX - 4, midY - 4, 8, 8);
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(Qt::white);
        painter->drawRect(box);
        painter->setPen(Qt::black);
        painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
        if (!isExpanded(index)) {
            painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
        }
    }
    painter->restore();
}
