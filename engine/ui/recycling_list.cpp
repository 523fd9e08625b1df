/*
 * Shows a long list through a few row objects by working out which data rows the scroll offset
 * brings into view. Layout does the work for every entry point: it sizes the content, finds the
 * window of rows, moves rows outside it to the pool, and takes rows from the pool or the template
 * for those that enter. Update calls it when the content has moved, and the public setters call it
 * with reloadAll so that rows already in view are filled again too.
 */
#include "engine/ui/recycling_list.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine {
namespace {

constexpr const char* POOLED_ROW_NAME = "recycledRow";

// RecyclingRow is not itself a Component, so each component is cast across to it; the first one
// that implements it is used.
RecyclingRow* RowView(GameObject& row) {
    for (Component* c : row.GetComponents<Component>()) {
        if (auto* view = dynamic_cast<RecyclingRow*>(c)) return view;
    }
    return nullptr;
}

}  // namespace

void RecyclingList::SetTotalCount(int count) {
    totalCount_ = std::max(0, count);
    Layout(true);
}

void RecyclingList::RefillCells(int startRow) {
    ENGINE_ASSERT(scrollRect != nullptr, "RecyclingList needs its scrollRect set");
    Layout(false);  // sizes the content for the current count first
    float range = scrollRect->ScrollableSize().y;
    // With 50 rows at a pitch of 100, no padding and a viewport of 1000, the range is 4000; row 20
    // lies at 2000, which gives position 0.5. Rows too near the end to reach the top are held at
    // the range, position 0.
    float offset = paddingTop + static_cast<float>(std::max(0, startRow)) * Pitch();
    scrollRect->SetVerticalNormalizedPosition(range > 0 ? 1.0f - std::min(offset, range) / range
                                                        : 1.0f);
    Layout(true);
}

void RecyclingList::RefreshCells() {
    Layout(true);
}

GameObject* RecyclingList::LiveRow(int index) const {
    for (const Live& l : live_) {
        if (l.index == index) return l.row;
    }
    return nullptr;
}

void RecyclingList::Update() {
    if (scrollRect == nullptr || scrollRect->content == nullptr) return;
    float offset = scrollRect->content->anchoredPosition.y;
    // The offset is compared with the one last laid out, so a list at rest does no work, and one
    // that moved reloads just the rows that entered.
    if (offset != laidOutOffset_) Layout(false);
}

GameObject& RecyclingList::TakeRow() {
    if (!pool_.empty()) {
        GameObject* row = pool_.back();
        pool_.pop_back();
        return *row;
    }
    ENGINE_ASSERT(rowTemplate, "RecyclingList needs its rowTemplate set");
    GameObject& row = rowTemplate(scrollRect->content->gameObject());
    ENGINE_ASSERT(row.GetComponent<RectTransform>() != nullptr && RowView(row) != nullptr,
                  "a RecyclingList row needs a RectTransform and a RecyclingRow component");
    return row;
}

void RecyclingList::Show(GameObject& row, int index) {
    row.SetName("row" + std::to_string(index));
    auto* rt = row.GetComponent<RectTransform>();
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, rowHeight};
    // Rows hang from the content's top edge, so y goes negative: with paddingTop 20 and a pitch of
    // 110, row 3 sits at -350.
    rt->anchoredPosition = {0, -(paddingTop + static_cast<float>(index) * Pitch())};
    SetActiveSafe(&row, true);
}

void RecyclingList::Layout(bool reloadAll) {
    ENGINE_ASSERT(scrollRect != nullptr && scrollRect->content != nullptr,
                  "RecyclingList needs a scrollRect with its content set");
    RectTransform& content = *scrollRect->content;
    // The content hangs from the viewport's top and holds every row.
    float height = paddingTop + paddingBottom + static_cast<float>(totalCount_) * rowHeight +
                   static_cast<float>(std::max(0, totalCount_ - 1)) * spacing;
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0, 1};
    content.sizeDelta = {0, height};
    // Setting the position to itself looks idle, but it recomputes the content's offset for the
    // new height; without it the offset read below could lie beyond a shortened list.
    scrollRect->SetVerticalNormalizedPosition(scrollRect->VerticalNormalizedPosition());

    float offset = content.anchoredPosition.y;
    float view = scrollRect->ViewportSize().y;
    // This empty window stays when there are no rows or the pitch is not positive, and sends every
    // live row to the pool.
    int first = 0, last = -1;
    if (totalCount_ > 0 && Pitch() > 0) {
        // A little slack, so that a position computed back from a normalised one (2000 units
        // read as 1999.9998) still starts at the row it names.
        constexpr float SLACK = 1e-3f;
        // At offset 2000 with a view of 1000, a pitch of 100, no padding and one extra row, the
        // window is 19 to 31.
        first = static_cast<int>(std::floor((offset - paddingTop) / Pitch() + SLACK)) - extraRows;
        last = static_cast<int>(std::floor((offset + view - paddingTop) / Pitch() + SLACK)) +
               extraRows;
        first = std::clamp(first, 0, totalCount_ - 1);
        last = std::clamp(last, 0, totalCount_ - 1);
    }
    laidOutOffset_ = offset;

    // Rows whose data row left the window are free for the rows that enter it.
    scratch_.clear();
    for (const Live& l : live_) {
        if (l.index >= first && l.index <= last) {
            scratch_.push_back(l);
        } else {
            pool_.push_back(l.row);
        }
    }
    live_.swap(scratch_);
    std::vector<int> entering;
    for (int i = first; i <= last; ++i) {
        if (LiveRow(i) == nullptr) entering.push_back(i);
    }
    // Reused rows take over their new data row; unused pooled rows hide.
    for (int i : entering) {
        GameObject& row = TakeRow();
        live_.push_back({i, &row});
    }
    // Hiding waits until the entering rows have been taken, so a row reused at once is not
    // switched off and on again.
    for (GameObject* row : pool_) {
        row->SetName(POOLED_ROW_NAME);
        SetActiveSafe(row, false);
    }
    std::sort(live_.begin(), live_.end(),
              [](const Live& a, const Live& b) { return a.index < b.index; });
    first_ = first;
    last_ = last;
    for (const Live& l : live_) {
        bool entered = std::find(entering.begin(), entering.end(), l.index) != entering.end();
        if (!entered && !reloadAll) continue;
        // Show comes first, so the row has its name and place before Reload fills it.
        Show(*l.row, l.index);
        RowView(*l.row)->Reload(*this, l.index);
    }
}

}  // namespace engine
