#include "log_row_model.h"

#include "details/property_rows.h"
#include "platform/display_text.h"

bool LogRowModel::Show(const std::string& path, const LogGrammar& grammar) {
    const LogIndex::Update update = index_.Refresh(path, grammar);
    const int total = static_cast<int>(index_.RowCount());
    const int kept = static_cast<int>(update.kept);
    if (!update.appended) {
        beginResetModel();
        Forget(0);
        shown_ = total;
        endResetModel();
        return update.readable;
    }
    Forget(kept);
    if (kept < shown_) {
        // a last line that was still being written when it was shown
        beginRemoveRows(QModelIndex(), kept, shown_ - 1);
        shown_ = kept;
        endRemoveRows();
    }
    if (total > shown_) {
        beginInsertRows(QModelIndex(), shown_, total - 1);
        shown_ = total;
        endInsertRows();
    }
    return true;
}

void LogRowModel::Clear() {
    beginResetModel();
    index_.Clear();
    Forget(0);
    shown_ = 0;
    endResetModel();
}

void LogRowModel::Forget(int fromRow) {
    for (Parsed& p : parsed_) {
        if (p.row >= fromRow) {
            p.row = -1;
        }
    }
}

const LogRowModel::Parsed& LogRowModel::Parse(int row) const {
    Parsed& p = parsed_[static_cast<size_t>(row) % parsed_.size()];
    if (p.row == row) {
        return p;
    }
    p.row = row;
    if (!index_.ReadRow(static_cast<size_t>(row), line_) || !index_.Grammar().row(line_, p.texts)) {
        p.texts = DetailRow{}; // the file changed under us: shown empty until the next fetch
    }
    p.texts.label.resize(std::min(p.texts.label.size(), PropertyRows::kMaxLabel));
    p.label = QLatin1String(PropertyRows::kIndent) + NameToDisplay(p.texts.label);
    p.value = NameToDisplay(p.texts.value);
    return p;
}

const DetailRow& LogRowModel::Row(int row) const {
    return Parse(row).texts;
}

int LogRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

int LogRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant LogRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        const Parsed& p = Parse(index.row());
        return index.column() == 0 ? p.label : p.value;
    }
    return {};
}

QVariant LogRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return PropertyRows::Header(section, orientation, role);
}
