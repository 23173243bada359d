#pragma once

namespace pennaloft {

// Makes the page's accessible tree reachable by screen readers; see the source for why the
// program has to do this itself. Harmless when no accessibility bus is running.
void expose_page_accessibility();

} // namespace pennaloft
