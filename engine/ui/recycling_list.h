// engine/ui/recycling_list.h — a long vertical list that keeps only the rows on screen alive.
//
// The list is told how many data rows there are (SetTotalCount) and builds row views from a
// template only for the rows inside its scroll view's viewport, plus `extraRows` above and
// below. Each live row is named `rowN` after the data row N (0-based) it shows and is asked to
// fill itself through its RecyclingRow component: Reload(list, N). While the player scrolls,
// rows that leave the window are reused for the rows that enter it (renamed and reloaded), and
// rows that are not needed are hidden in a pool, never destroyed.
//
// Set-up: the list's object carries the list and a ScrollRect whose `content` is the rows'
// parent; the list anchors the content to the viewport's top and sizes it to hold every row.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace engine {

class RecyclingList;
class ScrollRect;

/// Implemented by the component of a row view that fills the row from the data.
class RecyclingRow {
public:
    virtual ~RecyclingRow() = default;
    /// Shows data row `index` of the list.
    virtual void Reload(RecyclingList& list, int index) = 0;
};

class RecyclingList : public Component {
public:
    ScrollRect* scrollRect = nullptr;
    /// Builds one row view under its parent and returns the row's root object, which must carry
    /// a RectTransform and a component implementing RecyclingRow.
    Template rowTemplate;
    /// Row height and the gap between rows, canvas units.
    float rowHeight = 100.0f;
    float spacing = 0.0f;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    /// Rows kept alive beyond each edge of the viewport, so a short scroll shows filled rows.
    int extraRows = 1;

    int TotalCount() const { return totalCount_; }
    /// Sets the number of data rows and reloads every live row (the scroll position stays,
    /// clamped to the new length).
    void SetTotalCount(int count);
    /// Scrolls back so that data row `startRow` is at the top and reloads every live row.
    void RefillCells(int startRow = 0);
    /// Reloads every live row in place.
    void RefreshCells();

    /// The data rows that have a live view now, as [first, last]; empty (first > last) when none.
    int FirstLiveRow() const { return first_; }
    int LastLiveRow() const { return last_; }
    /// The live row view showing data row `index`, or null.
    GameObject* LiveRow(int index) const;

protected:
    void Update() override;

private:
    struct Live {
        int index;
        GameObject* row;
    };
    float Pitch() const { return rowHeight + spacing; }
    void Layout(bool reloadAll);
    GameObject& TakeRow();
    void Show(GameObject& row, int index);

    int totalCount_ = 0;
    int first_ = 0;
    int last_ = -1;
    float laidOutOffset_ = -1.0f;
    std::vector<Live> live_;
    std::vector<GameObject*> pool_;
    std::vector<Live> scratch_;
};

}  // namespace engine
