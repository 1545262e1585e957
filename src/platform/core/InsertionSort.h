// A stable sort for the short lists sorted now and then (a gradient's few stops, a handful of
// kept runs): a few dozen bytes of code per use, where each std::sort or std::stable_sort of
// its own element and order weighs kilobytes in the browser's download. Quadratic: not for
// long lists, nor for anything sorted every frame.
#pragma once
#include <iterator>
#include <utility>

namespace vt {

template <class It, class Less>
void InsertionSort(It first, It last, Less less) {
    if (first == last) return;
    for (It i = std::next(first); i != last; ++i) {
        auto held = std::move(*i);
        It j = i;
        for (It before = std::prev(j); less(held, *before); --before) {
            *j = std::move(*before);
            j = before;
            if (before == first) break;
        }
        *j = std::move(held);
    }
}

}  // namespace vt
