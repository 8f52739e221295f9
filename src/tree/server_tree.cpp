#include "server_tree.h"

#include "res/resource_ids.h"
#include "tree_images.h"

#include <QHeaderView>
#include <QKeyEvent>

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
