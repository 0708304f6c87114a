/*
 * Implements a two-level Qt item model over the held BouquetList, telling bouquet items from
 * service items only by the internal id each index carries. index builds those ids, and parent and
 * EntryAt decode them. rowCount and data use the same scheme to bound rows against the list, so no
 * index holds a pointer into the list. SetBouquets wraps the replacement in a model reset, which
 * tells attached views that every earlier index is stale.
 */
#include "ui/channeltreemodel.h"

#include <QBrush>
#include <QColor>

namespace vantora {

namespace {
// Bouquet items carry internal id 0; a service item carries its bouquet's row + 1.
constexpr quintptr BouquetItem = 0;
} // namespace

ChannelTreeModel::ChannelTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{ }

ChannelTreeModel::~ChannelTreeModel() = default;

void ChannelTreeModel::SetBouquets(const BouquetList& list)
{
    beginResetModel();
    m_list = list;
    endResetModel();
}

const ServiceEntry* ChannelTreeModel::EntryAt(const QModelIndex& index) const
{
    // Indexes from another model are refused because their internal ids follow a different scheme.
    if (!index.isValid() || index.model() != this || index.internalId() == BouquetItem)
        return nullptr;
    // Undoes the +1 added in index: a service under bouquet row 2 carries id 3 and decodes to
    // bouquet 2.
    const qsizetype bouquet = qsizetype(index.internalId() - 1);
    // Both bounds are checked, so an index built before a shorter list was set yields null instead
    // of reading past the end.
    if (bouquet >= m_list.size() || index.row() >= m_list[bouquet].Services.size())
        return nullptr;
    return &m_list[bouquet].Services[index.row()];
}

QModelIndex ChannelTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < m_list.size() ? createIndex(row, 0, BouquetItem) : QModelIndex();
    // Only bouquet items have children. A service item passed as parent gives no index, which
    // keeps the tree two levels deep.
    if (parent.internalId() != BouquetItem || parent.row() >= m_list.size()
        || row >= m_list[parent.row()].Services.size())
        return QModelIndex();
    // Example: row 4 under bouquet row 2 gets id 3.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex ChannelTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == BouquetItem)
        return QModelIndex();
    // The bouquet's row is recovered from the child's id, so id 3 gives bouquet row 2.
    return createIndex(int(child.internalId() - 1), 0, BouquetItem);
}

int ChannelTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_list.size());
    // Service items and any column other than 0 report no children.
    if (parent.internalId() != BouquetItem || parent.column() != 0 || parent.row() >= m_list.size())
        return 0;
    return int(m_list[parent.row()].Services.size());
}

int ChannelTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ChannelTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const ServiceEntry* entry = EntryAt(index);
    switch (role) {
    case Qt::DisplayRole:
        if (entry)
            return entry->Name;
        // Without an entry, the index is read as a bouquet item and its row names the bouquet.
        return index.row() < m_list.size() ? QVariant(m_list[index.row()].Name) : QVariant();
    case Qt::ForegroundRole:
        // Markers stand out as labels; they are the only coloured items.
        if (entry && entry->Reference.isEmpty())
            return QBrush(QColor(191, 63, 69));
        return QVariant();
    case Qt::BackgroundRole:
        // This is the same empty-reference test as the foreground, so a marker always gets both
        // colours together.
        if (entry && entry->Reference.isEmpty())
            return QBrush(QColor(250, 244, 147));
        return QVariant();
    default:
        return QVariant();
    }
}

} // namespace vantora
