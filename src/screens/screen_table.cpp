/*
 * Hands out one process-wide screen table, built on first call.
 */
#include "screens/screen_table.h"

namespace zindo {

ScreenTable& ScreenForms() {
    static ScreenTable table;
    return table;
}

}  // namespace zindo
