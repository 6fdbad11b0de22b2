#include "CoordinatedButton.h"

namespace nimb::ui
{
void CoordinatedButton::clicked()
{
    // A copy, so the hook may replace itself (or its owner may) while it runs.
    if (auto hook = beforeClick)
        hook();
}
} // namespace nimb::ui
