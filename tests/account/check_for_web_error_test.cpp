/*
 * Feeds two tables of literal addresses to the static CheckForWebError::IsEmailValid, one it must
 * accept and one it must refuse, with no scene or service involved.
 */
#include <gtest/gtest.h>

#include "account/check_for_web_error.h"

using trephine::CheckForWebError;

TEST(CheckForWebError, AcceptsTheStandardsOwnMailboxExamples) {
    // Display names, parenthesised comments, quoted local parts, a bracketed literal and non-ASCII
    // letters all count as valid, so a plain local@domain pattern would fail here.
    const char* valid[] = {
        "jdoe@example.org",
        "John Doe <jdoe@machine.example>",
        "Mary Smith <mary@example.net>",
        "\"Joe Q. Public\" <john.q.public@example.com>",
        "Who? <one@y.test>",
        "<boss@nil.test>",
        "\"Giant; \\\"Big\\\" Box\" <sysservices@example.net>",
        "Pete(A nice \\) chap) <pete(his account)@silly.test(his host)>",
        "Jane Brown <j-brown@other.example>",
        "\"Mary Smith: Personal Account\" <smith@home.example>",
        "john.q.public@example.com",
        "user+tag@sub.domain.example",
        "\"quoted local\"@example.com",
        "a@[192.168.0.1]",
        "chirurgo@ospedale.example.it",
        "müller@klinik.example.de",
    };
    for (const char* e : valid) EXPECT_TRUE(CheckForWebError::IsEmailValid(e)) << e;
}

TEST(CheckForWebError, RejectsWhatIsNotOneMailbox) {
    const char* invalid[] = {
        "",
        "a@b@c.com",
        "plainaddress",
        "@example.com",
        "user@",
        "user.@example.com",
        ".user@example.com",
        "us..er@example.com",
        "user@example..com",
        "Mary Smith <mary@example.net",
        "<mary@example.net> trailing",
        "a@b.com, c@d.com",
        "user name@example.com",
        "\"unclosed@example.com",
        "user@(unclosed comment example.com",
        "user@[bad[literal]",
        "A Group:one@example.com;",
    };
    for (const char* e : invalid) EXPECT_FALSE(CheckForWebError::IsEmailValid(e)) << e;
}
