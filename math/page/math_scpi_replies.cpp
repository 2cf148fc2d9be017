/*
 * Holds the checks a math setter makes before it changes the page, and the number format of the
 * answers. A setter takes its page from MathSetterPage first, and the other helpers work on that
 * reference.
 */
#include "math/page/math_scpi_replies.h"

#include <array>
#include <cstdio>

#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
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

// Besides answering, this shows the prompt, so it belongs where a change is really being
// attempted.
bool RefusedDuringPassFail(TaskForMath& page)
{
    constexpr int32_t kPassFailPrompt = 33;
    if ((page.Services().state.GetFuncActive() & function_flag::kPassFailAny) == 0)
        return false;
    page.Services().prompts.Show(kPassFailPrompt);
    return true;
}

void ReplyMathNumber(double value)
{
    // The longest "%e" of a finite double, such as -1.797693e+308, fits well within 32 characters.
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%e", value);
    scpi::ReplyText(text.data());
}
