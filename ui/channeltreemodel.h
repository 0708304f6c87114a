#pragma once

#include "receiver/bouquetlist.h"

#include <QAbstractItemModel>

namespace vantora {

// The channel tree's items over a BouquetList: bouquets at the top level,
// their services below. The model holds its own (shared, copy-on-write) copy of
// the list, so an item's entry stays valid for as long as the item exists,
// whatever happens to the list it was shown from. Filling it costs one model
// reset, whatever the size of the list.
class ChannelTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChannelTreeModel)

public:
    explicit ChannelTreeModel(QObject* parent = nullptr);
    ~ChannelTreeModel() override;

    // Replaces every item by the items of `list`; an empty list removes all.
    void SetBouquets(const BouquetList& list);
    void Clear() { SetBouquets({}); }
    const BouquetList& Bouquets() const { return m_list; }

    // The entry a service item carries; null for bouquet items and invalid indexes.
    const ServiceEntry* EntryAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    BouquetList m_list;
};

} // namespace vantora
