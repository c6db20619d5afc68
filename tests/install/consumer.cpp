// A program of another project, built against the installed libtarvik-access only: its
// header from the install's include folder, the flags from pkg-config. It prints what it
// checked and ends with 0 when every result is the expected one.

#include <access/tarvik_access.hpp>

#include <boost/regex.hpp>

#include <iostream>
#include <string>

int main()
{
    int failures = 0;
    auto check = [&failures](bool ok, const std::string& what) {
        std::cout << (ok ? "ok: " : "FAILED: ") << what << "\n";
        failures += ok ? 0 : 1;
    };

    tarvik_access::fix_utf8_paths_on_windows();
    check(tarvik_access::version() == "2.4.6", "version() is 2.4.6");
    check(tarvik_access::util::base64_decode("dGFydmlr") == "tarvik",
          "base64_decode(\"dGFydmlr\") is \"tarvik\"");

    // An exception thrown inside the library, caught here by its own type.
    try {
        tarvik_access::validate_token_contents("not a token");
        check(false, "validate_token_contents refuses \"not a token\"");
    } catch (const tarvik_access::data_error&) {
        check(true, "validate_token_contents refuses \"not a token\" with data_error");
    }

    // The header's own token shapes, built in this program.
    check(boost::regex_match("abcd.efgh.ijkl", tarvik_access::JWT_EXPRESSION),
          "JWT_EXPRESSION matches \"abcd.efgh.ijkl\"");
    check(tarvik_access::token_header == "X-Authentication",
          "token_header is \"X-Authentication\"");
    return failures == 0 ? 0 : 1;
}
