/*
 * Chooses the storage backend from the form of the address and works out the default SQLite path.
 */
#include "app/scores/Store.h"

#include <cstdlib>

namespace Vantrel::app::scores {

std::unique_ptr<Store> OpenStore(const std::string& where, Blocks blocks) {
    // rfind from position 0 matches only at the start; the test is case-sensitive.
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return OpenPostgresStore(where, blocks);
    return OpenSqliteStore(where, blocks);
}

std::string DefaultDatabasePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && *data) base = data;
    else {
        const char* home = std::getenv("HOME");
        // Without HOME the path is relative, starting ./.local/share.
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/vantrel-scores/scores.db";
}

}  // namespace Vantrel::app::scores
