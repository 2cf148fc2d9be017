#pragma once
// How a page's menu, or the toolbox, reaches the menu of another page by its id. The task
// manager implements it; every menu it registers gets it.

#include <cstdint>

class MenuModel;

class PageMenus {
public:
    virtual ~PageMenus() = default;
    // Null for an id outside the page ids or a page not registered.
    virtual MenuModel* MenuOfPage(int32_t pageId) const = 0;
};
