#pragma once
// The items of the queue tree: one root, the jobs under it, the servers under each job. A view
// model rather than one widget item per row, so a farm of 1,000 jobs by 500 servers is half a
// million small structs, not half a million objects.
//
// Every item has a handle, unique until the next Clear(); the queue model keeps the handles of
// its jobs' and entries' items.

#include "control/queue_selection.h"
#include "net/queue_model.h"
#include "platform/display_text.h"
#include "proto/records.h"

#include <QAbstractItemModel>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A server row: four bytes, since a big farm has a million of them. Its handle is its job's
// first server handle plus its row: the handles of a job's servers are given out in a row.
// One word rather than bit-fields: a row is then written whole, with no read of what was there.
class TreeServerItem {
  public:
    TreeServerItem() = default;
    // `name`: index into the tree's server names (a table holds at most 1,000,000); `image`: the
    // tree image index.
    TreeServerItem(uint32_t name, uint32_t image) : bits_((name & 0xFFFFFFu) | image << 24) {}
    uint32_t Name() const { return bits_ & 0xFFFFFFu; }
    uint32_t Image() const { return bits_ >> 24; }
    void SetImage(uint8_t image) { bits_ = (bits_ & 0xFFFFFFu) | uint32_t{image} << 24; }

  private:
    uint32_t bits_ = 0;
};
static_assert(sizeof(TreeServerItem) == 4);

struct TreeJobItem {
    std::string name; // the job's name as the manager sent it
    // as shown, made when first shown: a load of thousands of jobs shows a few dozen
    mutable QString text;
    uint8_t image = 0;
    TreeItemHandle handle = 0;
    TreeItemHandle firstServerHandle = 0;
    // The server rows, made (QueueTreeModel::ServerRows) when first asked for while `unmade` counts
    // rows not made yet. A load builds a million of them and shows a few dozen. Unmade rows are
    // the entries of the job in the queue one for one, entry e the server `layout[e]` of the
    // tree's names; their images come from the entries' states when they are made.
    mutable std::vector<TreeServerItem> servers;
    mutable uint32_t unmade = 0;
    mutable std::shared_ptr<const std::vector<int>> layout;

    size_t RowCount() const { return unmade != 0 ? unmade : servers.size(); }
    TreeItemHandle ServerHandle(size_t row) const {
        return firstServerHandle + static_cast<TreeItemHandle>(row);
    }
    // The server row a handle stands for, or -1.
    int ServerRowOfHandle(TreeItemHandle server) const {
        const int64_t row = int64_t{server} - firstServerHandle;
        return row >= 0 && row < static_cast<int64_t>(RowCount()) ? static_cast<int>(row) : -1;
    }
    // The entry of `job` (this item's job in the model) that server row `row` stands for, or -1.
    int EntryOfServerRow(const JobEntry& job, int row) const {
        return job.EntryOfItem(ServerHandle(static_cast<size_t>(row)));
    }
};

// Each item's kind (kKindRoot, kKindJob, kKindServer) is kept as its data value.
inline constexpr int kItemKindRole = Qt::UserRole;
inline constexpr int kImageRole = Qt::UserRole + 1;

class QueueTreeModel : public QAbstractItemModel {
  public:
    explicit QueueTreeModel(QObject* parent = nullptr);

    // The queue the items stand for, read for the tool tips that say what each icon means.
    void SetQueue(const QueueModel* queue) { queue_ = queue; }
    // What a job's tool tip (entry -1) or a server's (its entry in the job) says; without it,
    // the state's own words.
    using TipText = std::function<std::string(int job, int entry)>;
    void SetTipText(TipText tipText) { tipText_ = std::move(tipText); }

    // --- building ---
    void Clear();
    TreeItemHandle InsertRoot(const QString& text, int image);
    TreeItemHandle NewHandle() { return nextHandle_++; }
    // Gives out `n` handles more in a row, after one NewHandle, for the rest of a block.
    void SkipHandles(TreeItemHandle n) { nextHandle_ += n; }
    // Appends the jobs (with their servers) under the root in one step. Server items name
    // their text by index into `serverNames`, which the tree keeps.
    void AppendJobs(std::vector<TreeJobItem> jobs, std::vector<std::string> serverNames);
    // Moves job row `from`, with its servers, so that it ends at row `to`, and gives it a new
    // handle, which it returns (0 when a row is out of range). Views keep every item's
    // expansion and selection: all persistent indexes, the servers' too, follow the move.
    TreeItemHandle MoveJob(int from, int to);

    // Removes one job row with its servers. Saved indexes of the job and its servers become
    // invalid, and those of later jobs' servers follow their job.
    void RemoveJob(int row);
    // The images of a job row and its server rows.
    void SetJobImage(int row, uint8_t image);
    void SetServerImage(int job, int row, uint8_t image);

    // --- reading ---
    int JobCount() const { return static_cast<int>(jobs_.size()); }
    const TreeJobItem& JobItem(int row) const { return jobs_[static_cast<size_t>(row)]; }
    // The server rows of job row `row`, made now from the queue if they were not yet.
    const std::vector<TreeServerItem>& ServerRows(int row) const;
    QString ServerName(int32_t name) const;
    // The item's text as bytes, as the manager sent it.
    std::string RawText(const QModelIndex& index) const;
    // Every item counted: the root, the jobs, the servers.
    int64_t ItemCount() const;

    QModelIndex RootIndex() const;
    QModelIndex JobIndex(int row) const;
    QModelIndex ServerIndex(int job, int row) const;
    static int KindOf(const QModelIndex& index);
    // The job row of a job item, or of a server item's job; -1 for the root.
    static int JobRowOf(const QModelIndex& index);
    TreeItemHandle HandleOf(const QModelIndex& index) const;

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    // A server row never has children, and says so: a view then lays it out without asking
    // whether it is open or has rows under it, which for a million of them is most of the
    // cost of opening every job.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    // The saved indexes `before` after the job rows move to `newRow(row)` (-1: removed).
    QModelIndexList RemapJobRows(const QModelIndexList& before,
                                 const std::function<int(int)>& newRow) const;
    // The state an item's icon shows, in words: a job's state; a server's assignment state
    // within an active job, else its job's state.
    QString StateTip(const QModelIndex& index) const;

    const QueueModel* queue_ = nullptr;
    TipText tipText_;
    // internalId: 0 = the root; 1 = a job (its parent is the root); 2 + j = a server of job j
    bool hasRoot_ = false;
    QString rootText_;
    uint8_t rootImage_ = 0;
    TreeItemHandle rootHandle_ = 0;
    std::vector<TreeJobItem> jobs_;
    std::vector<std::string> serverRaw_;
    std::vector<QString> serverNames_;
    TreeItemHandle nextHandle_ = 1;
};

// --- changes the queue actions make before their refresh ---
// The row of the first job item of that name, or -1.
int FindJobItem(const QueueTreeModel& items, std::string_view name);
// Gives the job's item and its server items the images of the model's current states.
void ShowJobStates(QueueTreeModel& items, const QueueModel& model, int job);
