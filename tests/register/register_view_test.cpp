// The register window's filter fields: what each typing gives the store, and
// which are refused with a message.
#include <gtest/gtest.h>

#include "register/register_view.h"

namespace detkit {
namespace {

struct FilterCase {
    RegisterFilterInput input;
    bool accepted;
    std::string from, to; // the bounds handed on when accepted
    std::string error;    // the message when refused
};

TEST(RegisterFilterInput, DatesAreCheckedAndTheRestHandedOnAsTyped)
{
    const FilterCase cases[] = {
        {{}, true, "", "", ""},
        {{"2026-12-01", "2026-12-13"}, true, "2026-12-01", "2026-12-13", ""},
        {{" 2026-12-01 ", "\t2026-12-01"}, true, "2026-12-01", "2026-12-01", ""},
        {{"", "2024-02-29"}, true, "", "2024-02-29", ""},
        {{"2026-02-29"}, false, "", "", "From: '2026-02-29' is not a date (YYYY-MM-DD)"},
        {{"", "2026-13-01"}, false, "", "", "To: '2026-13-01' is not a date (YYYY-MM-DD)"},
        {{"2026-1-5"}, false, "", "", "From: '2026-1-5' is not a date (YYYY-MM-DD)"},
        {{"13.12.2026"}, false, "", "", "From: '13.12.2026' is not a date (YYYY-MM-DD)"},
        {{"2026-12-1x"}, false, "", "", "From: '2026-12-1x' is not a date (YYYY-MM-DD)"},
        {{"+026-12-01"}, false, "", "", "From: '+026-12-01' is not a date (YYYY-MM-DD)"},
        {{"yesterday"}, false, "", "", "From: 'yesterday' is not a date (YYYY-MM-DD)"},
        {{"2026-12-13", "2026-12-01"}, false, "", "", "To: 2026-12-01 is before 2026-12-13"},
    };
    for (const FilterCase& c : cases) {
        const RegisterFilterParse p = parseRegisterFilter(c.input);
        SCOPED_TRACE(c.input.from + " | " + c.input.to);
        ASSERT_EQ(p.filter.has_value(), c.accepted) << p.error;
        EXPECT_EQ(p.error, c.error);
        if (c.accepted) {
            EXPECT_EQ(p.filter->fromDate, c.from);
            EXPECT_EQ(p.filter->toDate, c.to);
        }
    }
}

TEST(RegisterFilterInput, SampleVerdictAndDetectorGoOnExactlyAsTyped)
{
    const RegisterFilterParse p = parseRegisterFilter({"", "", " S-04'; DROP--", "above limit", "SN 0042 "});
    ASSERT_TRUE(p.filter);
    EXPECT_EQ(p.filter->sampleText, " S-04'; DROP--");
    EXPECT_EQ(p.filter->verdict, "above limit");
    EXPECT_EQ(p.filter->detector, "SN 0042 ");
    EXPECT_TRUE(p.filter->samplePrefix.empty());
    EXPECT_EQ(p.filter->limit, 0);
}

} // namespace
} // namespace detkit
