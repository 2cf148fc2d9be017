// The panel-link record read back: what a board writes, and what no board writes.

#include "platform/sim/panel/port_link_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(PortLinkRecord, ReadsWhatABoardWritesAndRefusesTheRest)
{
    const std::string owner = "4242 987654\n";
    const std::string link = "ttymxc1 /dev/pts/7\n";
    // Link lines up to exactly the limit, the last one's target stretched to fill it.
    std::string atLimit = owner;
    size_t linksAtLimit = 0;
    // Stops while at least one more link's length is free. A link line has 19 bytes, so between 19
    // and 37 remain for the stretched last line.
    for (; atLimit.size() + 2 * link.size() <= kMaxPortLinkRecordBytes; ++linksAtLimit)
        atLimit += link;
    const std::string lastLink = "ttymxc0 /dev/pts/";
    // The last line has 17 fixed characters and a newline, so the rest is filled with 1 to 19
    // nines and the record ends exactly on the limit.
    atLimit += lastLink + std::string(kMaxPortLinkRecordBytes - atLimit.size() - lastLink.size() - 1, '9') + "\n";
    ++linksAtLimit;
    struct Case {
        const char* what;
        std::string text;
        std::optional<size_t> links;  // nothing: refused
    };
    const Case cases[] = {
        {"owner and three links", owner + link + "ttymxc4 /dev/pts/8\nttymxc0 /dev/pts/9\n", 3},
        {"owner alone", owner, 0},
        {"exactly the limit", atLimit, linksAtLimit},
        {"one byte past the limit", atLimit + "x", std::nullopt},
        {"a line that never ends", owner + std::string(1 << 20, 'x'), std::nullopt},
        {"no owner", "ttymxc1 /dev/pts/7\n", std::nullopt},
        {"a link without a target", owner + "ttymxc1\n", std::nullopt},
    };
    ASSERT_EQ(atLimit.size(), kMaxPortLinkRecordBytes);
    TempDir dir;
    const fs::path file = dir.Path() / "panel-links";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Truncating drops the previous case's text, and the temporary stream closes here, before
        // the record is read.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const std::optional<PortLinkRecord> record = ReadPortLinkRecord(file);
        ASSERT_EQ(record.has_value(), c.links.has_value());
        // The assertion above has shown that this case expects a refusal, so there is no record to
        // look into.
        if (!record)
            continue;
        EXPECT_EQ(record->owner.pid, 4242);
        EXPECT_EQ(record->owner.startTicks, 987654u);
        EXPECT_EQ(record->links.size(), *c.links);
    }
    // A missing file gives no record either, just like a malformed one.
    fs::remove(file);
    EXPECT_FALSE(ReadPortLinkRecord(file));
}

}  // namespace
