#include <gtest/gtest.h>

#include "common/web_address.h"

namespace ferrik {
namespace {

// Every address that a page, a drop, the site list or the command line may hand over: only http
// and https with a host go anywhere, and what goes is the address without what surrounds it.
TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
    struct Case {
        TextView text;
        TextView result;  // empty: refused
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {u"http://dy.example.com/list.html", u"http://dy.example.com/list.html"},
        {u"https://dy.example.com", u"https://dy.example.com"},
        {u"HTTP://DY.EXAMPLE.COM/A", u"HTTP://DY.EXAMPLE.COM/A"},
        {u"hTtPs://x.example:8443/?q=电影#f", u"hTtPs://x.example:8443/?q=电影#f"},
        {u"  \t http://x.example/ \r\n", u"http://x.example/"},
        {u"\x01\x1Fhttp://x.example/", u"http://x.example/"},
        {u"http://例子.测试/剧集", u"http://例子.测试/剧集"},
        {u"http://xn--fsqu00a.xn--0zwm56d/", u"http://xn--fsqu00a.xn--0zwm56d/"},
        {u"http://[::1]:8080/", u"http://[::1]:8080/"},
        {u"http://127.0.0.1/", u"http://127.0.0.1/"},
        {u"http://x.example\\path", u"http://x.example\\path"},
        {u"http://good.example@evil.example/", u"http://good.example@evil.example/"},
        {u"http://user:pass@x.example/", u"http://user:pass@x.example/"},
        {u"http://x.example:/", u"http://x.example:/"},
        // Not the web.
        {u"file://host.example/s/x", u""},
        {u"file:///C:/", u""},
        {u"FILE:C:\\Windows", u""},
        {u"\\\\host.example\\share\\x", u""},
        {u"//host.example/share", u""},
        {u"C:\\Windows\\win.ini", u""},
        {u"ftp://ftp.example/", u""},
        {u"javascript:alert(1)", u""},
        {u" JavaScript:open('http://x.example/')", u""},
        {u"vbscript:msgbox", u""},
        {u"res://ieframe.dll/dnserror.htm", u""},
        {u"ms-settings:privacy", u""},
        {u"qvod://123|abc|film.rmvb|", u""},
        {u"mk:@MSITStore:C:\\x.chm::/a.htm", u""},
        {u"about:blank", u""},
        {u"dy.example.com", u""},
        {u"localhost:8080/x", u""},
        // Spellings that read as something else elsewhere.
        {u"http:\\\\host.example\\share", u""},
        {u"http:/host.example/", u""},
        {u"http:host.example", u""},
        {u"http:///host.example/", u""},
        {u"http://\\\\host.example\\share", u""},
        {u"http://", u""},
        {u"https://", u""},
        {u"http:///", u""},
        {u"http://?q", u""},
        {u"http://#f", u""},
        {u"http://user@/", u""},
        {u"http://user:pass@", u""},
        {u"http://:80/", u""},
        {u"http://x.example:8o/", u""},
        {u"http://x.example:99999/", u""},
        {u"http://[::1/", u""},
        {u"http://[file]/", u""},
        {u"http://ho st.example/", u""},
        {u"http://%66ile.example/", u""},
        {u"%68ttp://x.example/", u""},
        {u"http%3A//x.example/", u""},
        {u"&#104;ttp://x.example/", u""},
        {u"http&#58;//x.example/", u""},
        {u"ht\ttp://x.example/", u""},
        {u"java\nscript:alert(1)", u""},
        {u"http://x.example/\r\nfile://y", u""},
        {u"http://x.exa\u007Fmple/", u""},
        {u"http://x.example/\0file:///C:/"sv, u""},
        {u"\0http://x.example/"sv, u"http://x.example/"},
        {u"\u3000http://x.example/", u""},
        {u"ｈｔｔｐ://x.example/", u""},
        {u"", u""},
        {u" \t\r\n", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(WebAddress(c.text), c.result);
        EXPECT_EQ(IsWebAddress(c.text), !c.result.empty());
    }
}

}  // namespace
}  // namespace ferrik
