/*
 * Serves a log's rows to a Qt view, reading and parsing a row's text only when it is asked for.
 * Rows are numbered in two ways: as rows of the log, used by the index, the parsed rows, the error
 * list and the search, and as shown rows, used by the view; the two differ only while errors alone
 * are shown. A show refreshes the index first, then brings the error list, the search and the
 * view's row count into step with it. Searching then goes on in slices driven by a timer, each
 * mapped to shown rows before the view is told.
 */
#include "log_row_model.h"

#include "details/property_rows.h"
#include "platform/display_text.h"

#include <QBrush>

#include <algorithm>
#include <chrono>

namespace {
// A slice of a search: short enough that typing and painting go on between slices.
constexpr auto kSearchSlice = std::chrono::milliseconds(15);
} // namespace

LogRowModel::LogRowModel(QObject* parent) : QAbstractTableModel(parent) {
    // Single shot with no delay: a slice runs once the event loop comes round, and each unfinished
    // slice queues the next.
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(0);
    connect(&searchTimer_, &QTimer::timeout, this, [this] { RunSearch(); });
}

bool LogRowModel::Show(const std::string& path, const LogGrammar& grammar) {
    const LogIndex::Update update = index_.Refresh(path, grammar);
    const int total = static_cast<int>(index_.RowCount());
    const int kept = static_cast<int>(update.kept);
    if (!update.appended) {
        beginResetModel();
        Forget(0);
        logRows_ = total;
        errors_.clear();
        errorsFound_ = 0;
        if (errorsOnly_) {
            FindErrors();
        }
        search_.Renew(index_);
        MapFound();
        endResetModel();
        // Runs after the reset has ended, as it may emit dataChanged.
        RunSearch();
        return update.readable;
    }
    // Rows from `kept` on may have a new length or text, so their parsed copies must not be served
    // again.
    Forget(kept);
    search_.Grew(index_, update.kept);
    // the error rows of a last line that was still being written when it was shown go, and
    // those of the rows added come
    const auto gone = std::lower_bound(errors_.begin(), errors_.end(), kept);
    const int shownErrors = static_cast<int>(gone - errors_.begin());
    if (!errorsOnly_) {
        errors_.erase(gone, errors_.end());
        // The error list may lag behind the log while all rows are shown, so this count is only
        // ever lowered here; the rows after it are looked at when errors are next asked for.
        errorsFound_ = std::min(errorsFound_, update.kept);
        // With 10 rows shown, 9 kept and 12 now, row 9 is removed and rows 9 to 11 are inserted.
        // An unchanged file keeps every row and does neither.
        if (kept < logRows_) {
            beginRemoveRows(QModelIndex(), kept, logRows_ - 1);
            logRows_ = kept;
            endRemoveRows();
        }
        if (total > logRows_) {
            beginInsertRows(QModelIndex(), logRows_, total - 1);
            logRows_ = total;
            endInsertRows();
        }
        RunSearch();
        return true;
    }
    if (gone != errors_.end()) {
        beginRemoveRows(QModelIndex(), shownErrors, static_cast<int>(errors_.size()) - 1);
        errors_.erase(gone, errors_.end());
        endRemoveRows();
    }
    errorsFound_ = update.kept;
    logRows_ = total;
    // The new error rows are gathered aside because beginInsertRows needs their range before
    // errors_ grows: with 3 kept and 2 new, rows 3 to 4.
    std::vector<int> added;
    added.swap(errors_);
    FindErrors(); // into an empty list: only the new ones
    added.swap(errors_);
    if (!added.empty()) {
        beginInsertRows(QModelIndex(), static_cast<int>(errors_.size()),
                        static_cast<int>(errors_.size() + added.size()) - 1);
        errors_.insert(errors_.end(), added.begin(), added.end());
        endInsertRows();
    }
    RunSearch();
    return true;
}

void LogRowModel::Clear() {
    beginResetModel();
    index_.Clear();
    Forget(0);
    logRows_ = 0;
    errors_.clear();
    errorsFound_ = 0;
    search_.Renew(index_);
    MapFound();
    endResetModel();
    RunSearch();
}

// Goes on from errorsFound_, so whoever cuts errors_ must set that count back to match.
void LogRowModel::FindErrors() {
    FindErrorRows(index_, errorsFound_, errors_);
    errorsFound_ = index_.RowCount();
}

int LogRowModel::Count() const {
    return errorsOnly_ ? static_cast<int>(errors_.size()) : logRows_;
}

int LogRowModel::LogRow(int row) const {
    return errorsOnly_ ? errors_[static_cast<size_t>(row)] : row;
}

// With errors at log rows 4, 9 and 20, log row 9 gives 1, 10 gives 2, and 21 gives 3, which is
// Count().
int LogRowModel::ShownRowFrom(int logRow) const {
    if (!errorsOnly_) {
        return std::clamp(logRow, 0, logRows_);
    }
    return static_cast<int>(std::lower_bound(errors_.begin(), errors_.end(), logRow) -
                            errors_.begin());
}

void LogRowModel::SetErrorsOnly(bool only) {
    if (only == errorsOnly_) {
        return;
    }
    beginResetModel();
    errorsOnly_ = only;
    // Errors are looked for only once they are wanted, and before MapFound, which matches against
    // them. The search itself covers the log's rows either way and need not run again.
    if (only) {
        FindErrors();
    }
    MapFound();
    endResetModel();
}

void LogRowModel::Find(std::string_view text) {
    search_.Start(index_, text);
    RunSearch();
}

void LogRowModel::RunSearch() {
    const auto until = std::chrono::steady_clock::now() + kSearchSlice;
    const bool done =
        search_.Continue(index_, [until] { return std::chrono::steady_clock::now() < until; });
    // Must come before Found() is compared, which reads this mapping while only errors are shown.
    MapFound();
    // a slice that found nothing more is not worth a repaint; the last one always is
    if (done || Found().size() != foundTold_) {
        foundTold_ = Found().size();
        FoundChanged();
    }
    if (!done) {
        searchTimer_.start();
    }
    if (onSearched) {
        onSearched();
    }
}

// With errors at log rows 4, 9 and 20 and the text found in 5, 9 and 20, the result is 1 and 2.
void LogRowModel::MapFound() {
    foundShown_.clear();
    if (!errorsOnly_) {
        return;
    }
    // both lists ascending: a merge, the rows found as positions among the errors
    const std::vector<int>& found = search_.Rows();
    auto f = found.begin();
    for (size_t e = 0; e < errors_.size() && f != found.end(); ++e) {
        f = std::lower_bound(f, found.end(), errors_[e]);
        if (f != found.end() && *f == errors_[e]) {
            foundShown_.push_back(static_cast<int>(e));
        }
    }
}

const std::vector<int>& LogRowModel::Found() const {
    return errorsOnly_ ? foundShown_ : search_.Rows();
}

bool LogRowModel::IsFound(int row) const {
    const std::vector<int>& found = Found();
    return std::binary_search(found.begin(), found.end(), row);
}

void LogRowModel::FoundChanged() {
    if (Count() > 0) {
        // the view repaints what it shows, whatever the range
        emit dataChanged(index(0, 0), index(Count() - 1, 1), {Qt::BackgroundRole, kFoundRole});
    }
}

void LogRowModel::SetColors(const QColor& error, const QColor& found) {
    if (error == errorColor_ && found == foundColor_) {
        return;
    }
    errorColor_ = error;
    foundColor_ = found;
    if (Count() > 0) {
        emit dataChanged(index(0, 0), index(Count() - 1, 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
    }
}

// A slot is emptied by row -1, which no log row matches.
void LogRowModel::Forget(int fromRow) {
    for (Parsed& p : parsed_) {
        if (p.row >= fromRow) {
            p.row = -1;
        }
    }
}

// Each log row has one slot, its number modulo 512: row 700 takes slot 188 and displaces row 188.
// Any 512 neighbouring rows fit together, but a returned reference holds only until another row
// with the same slot is parsed.
const LogRowModel::Parsed& LogRowModel::Parse(int logRow) const {
    Parsed& p = parsed_[static_cast<size_t>(logRow) % parsed_.size()];
    if (p.row == logRow) {
        return p;
    }
    p.row = logRow;
    const LogGrammar& grammar = index_.Grammar();
    if (!index_.ReadRow(static_cast<size_t>(logRow), line_) || !grammar.row(line_, p.texts)) {
        p.texts = DetailRow{}; // the file changed under us: shown empty until the next fetch
        line_.clear();
    }
    p.error = LogLineIsError(grammar, line_);
    p.texts.label.resize(std::min(p.texts.label.size(), PropertyRows::kMaxLabel));
    p.label = QLatin1String(PropertyRows::kIndent) + NameToDisplay(p.texts.label);
    p.value = NameToDisplay(p.texts.value);
    return p;
}

const DetailRow& LogRowModel::Row(int row) const {
    return Parse(LogRow(row)).texts;
}

// Rows out of range are skipped. The lines are parsed into a local row, so copying a large
// selection does not displace the parsed rows on screen.
QString LogRowModel::RowsText(const std::vector<int>& rows) const {
    std::vector<int> logRows;
    logRows.reserve(rows.size());
    for (int row : rows) {
        if (row >= 0 && row < Count()) {
            logRows.push_back(LogRow(row));
        }
    }
    QString text;
    DetailRow texts;
    const LogGrammar& grammar = index_.Grammar();
    ForEachLogRow(index_, logRows, [&](int, std::string_view line) {
        if (!grammar.row(line, texts)) {
            texts = DetailRow{};
        }
        text += NameToDisplay(std::string_view(texts.label).substr(0, PropertyRows::kMaxLabel));
        text += QLatin1Char('\t');
        text += NameToDisplay(texts.value);
        text += QLatin1Char('\n');
    });
    return text;
}

int LogRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int LogRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant LogRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        const Parsed& p = Parse(LogRow(index.row()));
        return index.column() == 0 ? p.label : p.value;
    }
    case Qt::ForegroundRole:
        // The colour is tested first, so without one no row is parsed for this role.
        if (errorColor_.isValid() && Parse(LogRow(index.row())).error) {
            return QBrush(errorColor_);
        }
        return {};
    case Qt::BackgroundRole:
        if (foundColor_.isValid() && IsFound(index.row())) {
            return QBrush(foundColor_);
        }
        return {};
    case kFoundRole:
        return IsFound(index.row());
    case kErrorRole:
        return Parse(LogRow(index.row())).error;
    default:
        return {};
    }
}

QVariant LogRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return PropertyRows::Header(section, orientation, role);
}
