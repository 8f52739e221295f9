/*
 * Shows the job rows in a table that outlives the queue it displays: the sort proxy stays the
 * view's model for good, while Attach and Detach put a rows model under it and take it away. View
 * rows are therefore proxy rows, and every job index handed out goes through the proxy's JobAt
 * first. Column widths, order and sorting are kept in layout_ while no rows are attached and
 * applied when columns exist again. Showing and hiding the view releases and holds the rows model.
 * Opening a job and its context menu are passed to callbacks by job name.
 */
#include "jobs_table_view.h"

#include "details/system_time_format.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace {

using namespace jobs_column;

// What a column's default width is made to hold.
QString SampleText(int column) {
    switch (column) {
    case kPosition:
        return QStringLiteral("00000");
    case kJob:
        return QStringLiteral("shot_0000_final_render");
    case kState:
        return QStringLiteral("Active - 20 of 200 servers failed");
    case kProgress:
        return QStringLiteral("100% 100% 100%");
    case kFrames:
        return QStringLiteral("00000/00000");
    case kServers:
        return QStringLiteral("200 working, 200 failed, 200 in all");
    case kSubmittedBy:
        return QStringLiteral("operator01");
    case kSubmitted:
    case kStarted:
    case kFinished: {
        // SYSTEMTIME's fields run year, month, day of week, day, then the time: this is Wednesday
        // 27 September 2028, 23:58:58. The weekday is stored, not worked out, so it has to be
        // changed along with the date.
        const SYSTEMTIME late{2028, 9, 3, 27, 23, 58, 58, 0}; // a long month and day name
        return QString::fromStdString(FormatSystemTime(late));
    }
    default:
        return QStringLiteral("000:00:00");
    }
}

} // namespace

CJobsTableView::CJobsTableView(QWidget* parent)
    : QTableView(parent), proxy_(new JobsSortProxy(this)),
      progressDelegate_(new ProgressDelegate(this)) {
    setObjectName(QStringLiteral("jobsTable"));
    setModel(proxy_);
    setItemDelegateForColumn(kProgress, progressDelegate_);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Ctrl and Shift clicks and Ctrl+A choose many jobs, for the actions on many at once
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Set before sorting is enabled, because setSortingEnabled(true) sorts at once by whatever
    // section and order the indicator has.
    header->setSortIndicator(kPosition, Qt::AscendingOrder);
    setSortingEnabled(true); // a click on a header sorts; again turns the order round
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Activate(index); });
    SetRowHeight();
}

CJobsTableView::~CJobsTableView() {
    Detach();
}

// The queue model and the cache are held by reference in the rows model, so both must live until
// Detach or the view's destruction. The layout comes last: until the proxy has a source the header
// has no columns to apply it to.
void CJobsTableView::Attach(QueueModel& model, JobProgressCache& progress) {
    Detach();
    rows_ = new JobsTableModel(model, progress, this);
    rows_->SetHeld(!isVisible());
    proxy_->setSourceModel(rows_);
    ApplyLayout();
}

void CJobsTableView::showEvent(QShowEvent* event) {
    if (rows_ != nullptr) {
        // Released before the base class handles the event, so rows dropped while hidden are
        // worked out again by the time the view gets ready to paint.
        rows_->SetHeld(false);
    }
    QTableView::showEvent(event);
}

void CJobsTableView::hideEvent(QHideEvent* event) {
    QTableView::hideEvent(event);
    if (rows_ != nullptr) {
        rows_->SetHeld(true);
    }
}

void CJobsTableView::Detach() {
    if (rows_ == nullptr) {
        return;
    }
    // Must come first: once the source is gone the header has no sections left to read. The proxy
    // then lets go of the rows model before it is deleted.
    layout_ = SaveLayout();
    proxy_->setSourceModel(nullptr);
    delete rows_;
    rows_ = nullptr;
}

int CJobsTableView::DefaultColumnWidth(int column) const {
    const QFontMetrics& fm = fontMetrics();
    const QString header = column >= 0 && column < kCount
                               ? QString::fromLatin1(JobsTableModel::kColumnNames[column])
                               : QString();
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // The wider of sample and header text, plus padding. With a focus margin of 2 pixels, margin
    // is 2 * (2 + 1) = 6, so 12 pixels and two average characters are added, and 22 more for the
    // Job column.
    int width = std::max(fm.horizontalAdvance(SampleText(column)), fm.horizontalAdvance(header)) +
                2 * margin + fm.averageCharWidth() * 2;
    if (column == kJob) {
        width += 16 + margin; // the icon
    }
    return std::clamp(width, kMinColumnWidth, kMaxColumnWidth);
}

void CJobsTableView::ApplyLayout() {
    QHeaderView* header = horizontalHeader();
    const int columns = header->count();
    // Without columns nothing is lost: layout_ keeps the wanted layout and Attach applies it.
    if (columns == 0) {
        return;
    }
    const TableLayout fitted = FitLayout(layout_, columns);
    for (int c = 0; c < columns; ++c) {
        const int stored = fitted.widths[static_cast<size_t>(c)];
        setColumnWidth(c, stored > 0 ? stored : DefaultColumnWidth(c));
    }
    for (int place = 0; place < columns; ++place) {
        const int column = fitted.order.empty() ? place : fitted.order[static_cast<size_t>(place)];
        // Places are filled from the left, so a move never disturbs those already settled. For the
        // order 2, 0, 1 the header goes from 0 1 2 to 2 0 1 in the first step, and the other two
        // change nothing.
        header->moveSection(header->visualIndex(column), place);
    }
    sortByColumn(fitted.sortColumn,
                 fitted.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

TableLayout CJobsTableView::SaveLayout() const {
    const QHeaderView* header = horizontalHeader();
    const int columns = header->count();
    if (rows_ == nullptr || columns == 0) {
        return layout_;
    }
    TableLayout layout;
    for (int c = 0; c < columns; ++c) {
        layout.widths.push_back(header->sectionSize(c));
        // Here c is a place on screen, while for the width above it is a column: widths are stored
        // by column, order by place.
        layout.order.push_back(header->logicalIndex(c));
    }
    // The header reports -1 when no section carries the indicator; column 0 is stored then.
    layout.sortColumn = std::max(header->sortIndicatorSection(), 0);
    layout.sortDescending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    return layout;
}

void CJobsTableView::RestoreLayout(const TableLayout& layout) {
    layout_ = layout;
    ApplyLayout();
}

// Job indices in the order shown, widened by margin rows at both ends and cut to the table. With
// 100 rows, 10 to 29 in sight and a margin of 5, rows 5 to 34 give 30 jobs.
std::vector<int> CJobsTableView::VisibleJobs(int margin) const {
    std::vector<int> jobs;
    const int count = proxy_->rowCount();
    if (count == 0) {
        return jobs;
    }
    int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (first < 0) {
        first = 0;
    }
    if (last < 0) {
        last = count - 1; // the rows end above the viewport's bottom
    }
    first = std::max(0, first - std::max(margin, 0));
    last = std::min(count - 1, last + std::max(margin, 0));
    jobs.reserve(static_cast<size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) {
        jobs.push_back(proxy_->JobAt(row));
    }
    return jobs;
}

std::vector<int> CJobsTableView::SelectedJobs() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    // The selection model promises no order, so rows are sorted by their place in the view before
    // being turned into job indices; the result follows the screen, not the queue.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<int> jobs;
    jobs.reserve(static_cast<size_t>(rows.size()));
    for (const QModelIndex& row : rows) {
        jobs.push_back(proxy_->JobAt(row.row()));
    }
    return jobs;
}

int CJobsTableView::SelectedJob() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With several rows selected this is the first one the selection model lists, not necessarily
    // the topmost.
    return rows.isEmpty() ? -1 : proxy_->JobAt(rows.first().row());
}

void CJobsTableView::SelectJob(int job) {
    const int row = proxy_->RowOfJob(job);
    // A job the proxy has no row for leaves selection and scroll position as they were.
    if (row < 0) {
        return;
    }
    const QModelIndex index = proxy_->index(row, 0);
    setCurrentIndex(index);
    scrollTo(index);
}

std::string CJobsTableView::JobNameAt(const QModelIndex& index) const {
    if (rows_ == nullptr || !index.isValid()) {
        return {};
    }
    return rows_->JobName(proxy_->JobAt(index.row()));
}

void CJobsTableView::Activate(const QModelIndex& index) {
    if (!index.isValid() || !activate_) {
        return;
    }
    activate_(JobNameAt(index));
}

void CJobsTableView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Activate(currentIndex());
        // Accepted even when there is no current row, so Enter does not travel on to a parent
        // widget.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CJobsTableView::contextMenuEvent(QContextMenuEvent* event) {
    // from the mouse the event comes through the viewport, in its coordinates; from the
    // keyboard it is the view's own and names the current row
    QModelIndex index;
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
    } else {
        index = currentIndex();
        if (index.isValid()) {
            global = viewport()->mapToGlobal(visualRect(index).center());
        }
    }
    if (!index.isValid()) {
        return;
    }
    // a row of a selection of many keeps them all chosen: the menu is for all of them
    if (selectionModel()->isRowSelected(index.row(), index.parent())) {
        // NoUpdate moves only the current row and leaves the selection alone.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        setCurrentIndex(index);
    }
    event->accept();
    if (contextMenu_) {
        contextMenu_(JobNameAt(index), global);
    }
}

void CJobsTableView::SetRowHeight() {
    // every row one line of text beside its icon, as the item delegate measures it
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("Xg");
    option.decorationSize = QSize(16, 16); // the Job column's icon
    const int height =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    // Lowers the header's own minimum first, so that it cannot hold rows taller than the measured
    // height.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(std::max(height, 1));
}

void CJobsTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Row height is measured from font and style, so it is taken again after the base class
        // has handled the change.
        SetRowHeight();
    }
}
