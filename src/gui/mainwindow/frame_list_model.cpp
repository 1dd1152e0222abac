/*
 * Serves the frame list to Qt views as a virtual table: the window sets only a row count, and a
 * row's texts come from the row-data handler when a view asks for display data. Row keeps the one
 * row fetched last, so consecutive cells of one row cost a single handler call. Every change to
 * rows or columns clears that row before views refetch.
 */
#include "gui/mainwindow/frame_list_model.h"

#include <exception>

#include "gui/platform/application.h"

namespace tessaron {

namespace {
// Column numbers index SubItems shifted by one: column 1 reads SubItems[0], so their order must
// match how the handler fills SubItems.
constexpr int kNameColumn = 0;
constexpr int kRawSizeColumn = 1;
constexpr int kWidthColumn = 2;
constexpr int kHeightColumn = 3;
constexpr int kCodingColumn = 4;
constexpr int kChangeColumn = TFrameListModel::kChangeColumn;

// Numbers are right-aligned, as in the "Raw size" column.
bool IsNumberColumn(int column) {
    return column == kRawSizeColumn || column == kWidthColumn || column == kHeightColumn;
}
}  // namespace

TFrameListModel::TFrameListModel(RowDataHandler rowData, QObject* parent)
    : QAbstractTableModel(parent), rowData_(std::move(rowData)) {}

void TFrameListModel::SetRowCount(int count) {
    beginResetModel();
    rowCount_ = count;
    // Cleared even for an unchanged count, so the next paint asks the handler afresh.
    lastRow_.reset();
    endResetModel();
}

void TFrameListModel::RowsChanged() {
    lastRow_.reset();
    if (rowCount_ > 0) emit dataChanged(index(0, 0), index(rowCount_ - 1, columnCount() - 1));
}

void TFrameListModel::ShowChangeColumn(bool shown) {
    // Same state: the column set stays, but its texts may differ, so only the rows are refreshed.
    if (shown == changeColumn_) {
        RowsChanged();
        return;
    }
    lastRow_.reset();
    if (shown) {
        beginInsertColumns(QModelIndex(), kChangeColumn, kChangeColumn);
        changeColumn_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), kChangeColumn, kChangeColumn);
        changeColumn_ = false;
        endRemoveColumns();
    }
}

int TFrameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_;
}

int TFrameListModel::columnCount(const QModelIndex& parent) const {
    // Change is last: shown gives 6 columns (0 to 5), hidden gives 5.
    return parent.isValid() ? 0 : (changeColumn_ ? kChangeColumn + 1 : kChangeColumn);
}

const TListItem& TFrameListModel::Row(int row) const {
    if (!lastRow_ || lastRow_->Index != row) {
        TListItem item;
        item.Index = row;
        ++requests_;
        // Rows are asked for while the list paints: an error must not unwind
        // through Qt's painting, so it is reported once the paint is over
        // and the row stays blank.
        try {
            rowData_(item);
        } catch (const std::exception& error) {
            // An empty row keeping its Index, so the failed row is cached and not asked for again
            // until the cache is cleared.
            item = TListItem{row, {}, {}};
            ReportExceptionLater(QString::fromLocal8Bit(error.what()));
        }
        lastRow_ = std::move(item);
    }
    return *lastRow_;
}

QVariant TFrameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount_) return {};
    if (role == Qt::TextAlignmentRole)
        return IsNumberColumn(index.column()) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                              : int(Qt::AlignLeft | Qt::AlignVCenter);
    // Alignment is answered before Row, so it never calls the handler.
    if (role != Qt::DisplayRole) return {};
    const TListItem& item = Row(index.row());
    if (index.column() == kNameColumn) return item.Caption;
    // A missing SubItems entry gives an empty string, so a handler filling fewer texts leaves
    // those cells blank.
    return item.SubItems.value(index.column() - 1);
}

QVariant TFrameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case kNameColumn: return QStringLiteral("Name");
        case kRawSizeColumn: return QStringLiteral("Raw size");
        case kWidthColumn: return QStringLiteral("Width");
        case kHeightColumn: return QStringLiteral("Height");
        case kCodingColumn: return QStringLiteral("Coding");
        case kChangeColumn: return QStringLiteral("Change");
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return IsNumberColumn(section) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                       : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TFrameListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tessaron
