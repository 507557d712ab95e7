/*
 * Free functions that walk and reshape the splitter tree of panes. They list panes, find the
 * siblings a maximize hides, toggle maximization, insert and replace widgets while keeping sizes,
 * and save and load the tree under a settings key. Only PaneContents and PaneSplitter count as
 * tree nodes; other widgets in a splitter are skipped. Loading is bounded by maxChildren per
 * splitter and maxDepth of nesting, and it returns false so the caller can discard a partial tree.
 */
#include "vesklib/panes/PaneTree.h"

#include "vesklib/panes/PaneContents.h"
#include "vesklib/panes/PaneManager.h"
#include "vesklib/panes/PaneSplitter.h"
#include "vesklib/panes/PaneType.h"

#include <QSettings>

namespace PaneTree {

namespace {

constexpr int maxChildren = 64;
constexpr int maxDepth = 16;

bool isNode(QWidget* w)
{
    return qobject_cast<PaneContents*>(w) || qobject_cast<PaneSplitter*>(w);
}

void panesBelow(QWidget* w, std::vector<PaneContents*>& out)
{
    if (auto* pane = qobject_cast<PaneContents*>(w)) {
        out.push_back(pane);
        return;
    }
    // Panes are collected depth first, in splitter order.
    if (auto* splitter = qobject_cast<QSplitter*>(w))
        for (int i = 0; i < splitter->count(); ++i)
            panesBelow(splitter->widget(i), out);
}

// Panes inside hidden splitters count as hidden panes.
void addHidden(QWidget* w, std::vector<QWidget*>& hidden)
{
    if (qobject_cast<PaneContents*>(w)) {
        hidden.push_back(w);
        return;
    }
    std::vector<PaneContents*> panes;
    panesBelow(w, panes);
    hidden.insert(hidden.end(), panes.begin(), panes.end());
}

// Returns true only when every pane under the parent's other nodes has a type matching the
// reference's type; a typeless pane on either side fails.
bool sameTypeOutside(PaneSplitter* parent, QWidget* excluded, PaneContents* reference)
{
    for (int i = 0; i < parent->count(); ++i) {
        QWidget* child = parent->widget(i);
        if (child == excluded || !isNode(child))
            continue;
        std::vector<PaneContents*> panes;
        panesBelow(child, panes);
        for (PaneContents* pane : panes)
            if (!pane->type() || !reference->type() || !pane->type()->matches(reference->type(), -1))
                return false;
    }
    return true;
}

} // namespace

// Starts at the pane's splitter and climbs, collecting the nodes beside the current node at each
// level. If something was already hidden at the first level, or the climb is above the first level
// with no reference set, it climbs to the top. Otherwise the pane becomes the reference, and the
// climb continues only while outer levels hold panes of its type. For example, pane A beside B,
// inside a splitter beside C: C is collected only if its type matches A's.
void collectSiblings(PaneContents* pane, std::vector<QWidget*>& hidden, std::vector<QWidget*>& shown)
{
    auto* splitter = qobject_cast<PaneSplitter*>(pane->parentWidget());
    QWidget* excluded = pane;
    PaneContents* reference = nullptr;
    while (splitter) {
        bool someHidden = false;
        for (int i = 0; i < splitter->count(); ++i) {
            QWidget* child = splitter->widget(i);
            if (child == excluded || !isNode(child))
                continue;
            if (child->isHidden()) {
                someHidden = true;
                addHidden(child, hidden);
            } else {
                shown.push_back(child);
            }
        }
        auto* parent = qobject_cast<PaneSplitter*>(splitter->parentWidget());
        if (!parent)
            break;
        if (!reference) {
            if (!qobject_cast<PaneContents*>(excluded) || someHidden) {
                excluded = splitter;
                splitter = parent;
                continue;
            }
            reference = qobject_cast<PaneContents*>(excluded);
        }
        // The climb stops at the first outer level that holds a pane of another type.
        if (!sameTypeOutside(parent, splitter, reference))
            break;
        excluded = splitter;
        splitter = parent;
    }
}

void setMaximized(PaneContents* pane, bool toggle, bool hide)
{
    std::vector<QWidget*> hidden, shown;
    collectSiblings(pane, hidden, shown);
    // A toggle hides when nothing is hidden yet, and restores otherwise.
    if (toggle)
        hide = hidden.empty();
    if (hide) {
        for (QWidget* w : shown)
            w->hide();
    } else {
        for (QWidget* w : hidden) {
            // A pane inside a hidden splitter needs its splitters shown too.
            for (QWidget* up = w; up && up != pane->manager()->centralWidget(); up = up->parentWidget())
                up->show();
        }
    }
    pane->updateTitle();
}

int countPanes(QWidget* root)
{
    return int(panesOf(root).size());
}

std::vector<PaneContents*> panesOf(QWidget* root)
{
    std::vector<PaneContents*> out;
    if (root)
        panesBelow(root, out);
    return out;
}

void insertPaneAfter(QSplitter* splitter, QWidget* pane, QWidget* added)
{
    // Example: sizes [100, 200] with the pane at 0 become [100, 100, 400], which setSizes scales
    // back to [50, 50, 200]. The pane's share is halved, and the other widgets keep theirs.
    QList<int> sizes = splitter->sizes();
    int at = splitter->indexOf(pane);
    splitter->insertWidget(at + 1, added);
    QList<int> result;
    for (int i = 0; i < sizes.size(); ++i) {
        if (i == at) {
            result << sizes[i] << sizes[i];
        } else {
            result << sizes[i] * 2;
        }
    }
    splitter->setSizes(result);
}

void replaceInSplitter(QSplitter* splitter, QWidget* old, QWidget* added, bool move)
{
    QList<int> sizes = splitter->sizes();
    int at = splitter->indexOf(old);
    splitter->replaceWidget(at, added);
    // A move keeps the old widget under the added one, as when a split wraps a pane; otherwise the
    // old widget is destroyed, as when a collapse promotes the only remaining node.
    if (move) {
        auto* inner = qobject_cast<QSplitter*>(added);
        if (inner)
            inner->addWidget(old);
        else
            old->setParent(added);
        old->show();
    } else {
        delete old;
    }
    // The saved sizes are restored, so the replacement takes exactly the old widget's slot.
    splitter->setSizes(sizes);
}

void saveSplitter(QSplitter* splitter, QSettings& store, const QString& key)
{
    QList<int> sizes = splitter->sizes();
    // n counts only tree nodes, so the keys split0 to split(n-1) stay contiguous, while sizes
    // still uses the widget index. Nested keys extend the prefix; for example, key/split0type
    // holds "_splitter_", and key/split0/split0type holds the first inner pane's type.
    int n = 0;
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget* child = splitter->widget(i);
        QString prefix = key + "/split" + QString::number(n);
        if (auto* inner = qobject_cast<PaneSplitter*>(child)) {
            store.setValue(prefix + "type", "_splitter_");
            saveSplitter(inner, store, prefix);
        } else if (auto* pane = qobject_cast<PaneContents*>(child)) {
            store.setValue(prefix + "type", pane->type() ? pane->type()->typeName() : QString());
        } else {
            continue;
        }
        store.setValue(prefix + "size", sizes.value(i));
        ++n;
    }
    store.setValue(key + "/splits", n);
    // The orientation is stored as a bool, true for horizontal.
    store.setValue(key + "/splitdir", splitter->orientation() == Qt::Horizontal);
}

bool loadSplitter(QSplitter* splitter, QSettings& store, const QString& key, PaneManager* window, int depth)
{
    if (depth > maxDepth)
        return false;
    QVariant dir = store.value(key + "/splitdir", true);
    QVariant count = store.value(key + "/splits", 0);
    bool ok = true;
    int n = count.toInt(&ok);
    // Rejects a non-numeric, negative or too large count, and a direction that is not a bool.
    // Missing keys mean horizontal with no children, which loads successfully as an empty
    // splitter.
    if (!ok || n < 0 || n > maxChildren || !dir.canConvert<bool>())
        return false;
    splitter->setOrientation(dir.toBool() ? Qt::Horizontal : Qt::Vertical);
    QList<int> sizes;
    for (int i = 0; i < n; ++i) {
        QString prefix = key + "/split" + QString::number(i);
        QString type = store.value(prefix + "type").toString();
        // A missing size defaults to 1.
        int size = store.value(prefix + "size", 1).toInt(&ok);
        if (!ok || size < 0)
            return false;
        sizes << size;
        if (type == "_splitter_") {
            auto* inner = new PaneSplitter(Qt::Horizontal, splitter);
            splitter->addWidget(inner);
            // A nested splitter with no children fails the whole load, and the partly built tree
            // is left for the caller to discard.
            if (!loadSplitter(inner, store, prefix, window, depth + 1) || inner->count() == 0)
                return false;
        } else {
            auto* pane = new PaneContents(splitter, window);
            splitter->addWidget(pane);
            // Unknown or empty type names get the default type.
            pane->setTypeByName(type);
        }
    }
    // Sizes are applied only after all children exist.
    splitter->setSizes(sizes);
    return true;
}

} // namespace PaneTree
