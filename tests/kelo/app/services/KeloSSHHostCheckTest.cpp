#include <gtest/gtest.h>

#include <vector>

#include "kelo/app/services/KeloSSHHostCheck.h"

namespace {

TEST(KeloSSHHostCheckTest, CommandOnlyForAPlainHost)
{
    struct Case {
        std::string url;
        std::optional<std::string> command;
    };
    // Input that does not fit is refused, not escaped. A leading dash is refused in the user and
    // in the host, because ssh would read it as an option. A repeated prefix is stripped
    // completely, and 255 characters is the longest host accepted.
    const std::vector<Case> cases{
        {"", "ssh-add -l"},
        {"ssh://", "ssh-add -l"},
        {"ssh://build.example.com", "ssh build.example.com"},
        {"deploy@10.0.0.7", "ssh deploy@10.0.0.7"},
        {"ssh://ops_1@bastion-2.internal", "ssh ops_1@bastion-2.internal"},
        {"fe80::1", "ssh fe80::1"},
        {"ssh://ssh://host", "ssh host"},
        {"host name", std::nullopt},
        {" host", std::nullopt},
        {"host\n", std::nullopt},
        {"host;rm -rf ~", std::nullopt},
        {"$(reboot)", std::nullopt},
        {"`id`", std::nullopt},
        {"host|nc", std::nullopt},
        {"host&", std::nullopt},
        {"'host'", std::nullopt},
        {"-oProxyCommand=x", std::nullopt},
        {"user@-oProxyCommand=x", std::nullopt},
        {"-user@host", std::nullopt},
        {"@host", std::nullopt},
        {"user@", std::nullopt},
        {"a@b@c", std::nullopt},
        {"ssh://host/path", std::nullopt},
        {"host>out", std::nullopt},
        {"h\u00f6st", std::nullopt},
        {std::string(256, 'a'), std::nullopt},
        {std::string(255, 'a'), "ssh " + std::string(255, 'a')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeloSSHHostCheck::sshCommand(c.url), c.command) << "'" << c.url << "'";
    }
}

} // namespace
