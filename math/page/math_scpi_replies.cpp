#include "math/page/math_scpi_replies.h"

#include <array>
#include <cstdio>

#include "core/state/sys_run_state.h"
#include "math/page/math_page.h"

TaskForMath* MathSetterPage(const char* parameter)
{
    TaskForMath* page = BoundMathPage();
    if (page == nullptr || parameter == nullptr || parameter[0] == '\0' ||
        page->Services().state.IsMultiScope() != 0)
        return nullptr;
    return page;
}

void RedrawMath(TaskForMath& page) { page.Services().state.RequestRedraw(); }

void ReplyMathNumber(double value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%e", value);
    scpi::ReplyText(text.data());
}
