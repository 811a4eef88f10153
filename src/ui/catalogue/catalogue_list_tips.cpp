/*
 * Makes the tooltip of a catalogue row when the mouse asks for one. eventFilter catches the
 * request, finds the row under the mouse and shows what tipOf returns; tipOf reads the catalogue
 * file unless the row already holds a text.
 */
#include "ui/catalogue/catalogue_list_tips.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>

#include "core/catalogue/catalogue_list.h"
#include "core/catalogue/medium_line.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

CatalogueListTips::CatalogueListTips(QTreeWidget* list, int pathRole)
    : QObject(list), list_(list), pathRole_(pathRole) {
    list->viewport()->installEventFilter(this);
}

QString CatalogueListTips::tipOf(int row) const {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item)
        return {};
    // A stored text is a valid QVariant even when empty, so an empty tip does not cause another
    // read.
    const QVariant kept = item->data(0, TipRole);
    if (kept.isValid())
        return kept.toString();
    // The row keeps its path's bytes, which need not be valid UTF-8.
    const std::string path = bytesOf(item->data(0, pathRole_));
    const std::optional<MediumInfo> medium = readMediumInfo(path);
    const QString tip =
        toQ(catalogueRowTip(countCatalogueEntries(path), medium ? &*medium : nullptr, "\n"));
    item->setData(0, TipRole, tip);
    return tip;
}

bool CatalogueListTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || watched != list_->viewport())
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* item = list_->itemAt(help->pos());
    const QString tip = item ? tipOf(list_->indexOfTopLevelItem(item)) : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, list_->viewport());
    // The event ends here, so the list's own tooltip handling does not replace or hide this tip.
    return true;
}

}  // namespace sorvinex
