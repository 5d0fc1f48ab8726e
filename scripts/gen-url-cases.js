// Writes tasks-core/tests/data/url_cases.json: URL parsing and resolution cases answered by Node's
// WHATWG URL implementation. Run once with `node scripts/gen-url-cases.js`; the tests read the output.
const fs = require('fs');
const path = require('path');

const bases = {
  rfc: 'http://a/b/c/d;p?q',
  dav: 'https://dav.example.com/dav.php/calendars/alice/',
  davPort: 'https://Dav.Example.com:8443/dav.php/principals/alice/',
  file: 'file:///C:/dir/file.txt',
  fileUnix: 'file:///home/u/x',
  opaque: 'mailto:someone@example.com',
  nonSpecial: 'foo://host/a/b?q#f',
};

const cases = [
  // absolute http(s)
  ['https://dav.example.com/dav.php/'], ['HTTPS://DAV.Example.COM/Dav.php/'], ['http://h'], ['http://h:80/'],
  ['https://h:443/x'], ['https://h:8443/x'], ['http://h:0/'], ['http://h:65535/'], ['http://h:65536/'],
  ['http://h:99999999999999999999/'], ['http://h:8a/'], ['http://h:/'], ['ws://h:80/'], ['wss://h:443/'],
  ['ftp://h:21/'], ['http://h:00080/'],
  // user info
  ['https://alice:secret@h/dav.php/'], ['https://alice@h/'], ['https://:pw@h/'], ['https://a:b:c@h/'],
  ['https://a@b@h/'], ['https://al ice:p w@h/'], ['https://%61:%3A@h/'], ['http://user@/'], ['http://@h/'],
  ['http://:@h/'],
  // hosts
  ['http://EXAMPLE.com./'], ['http://a%2Eb/'], ['http://A%42c/'], ['http://%20/'], ['http://a b/'],
  ['http://a<b/'], ['http://a%25b/'], ['http://a^b/'], ['http://a|b/'], ['http://[::1]/'], ['http://[::1]:8080/x'],
  ['http://[::1.2.3.4]/'], ['http://[1:0:0:2::3:0]/'], ['http://[0:0:0:0:0:0:0:0]'], ['http://[1::]'],
  ['http://[::1'], ['http://[::1]x/'], ['http://[1:2:3:4:5:6:7:8:9]/'], ['http://[1::2::3]/'], ['http://[g::]/'],
  ['http://[::ffff:192.168.0.1]/'], ['http://[::1.2.3]/'], ['http://[::01.2.3.4]/'], ['http://[FE80::A%25eth0]/'],
  ['http://127.0.0.1/'], ['http://0x7f.1/'], ['http://0177.0.0.1/'], ['http://2130706433/'], ['http://127.1/'],
  ['http://1.2.3.4.5/'], ['http://256.0.0.1/'], ['http://1.2.3.256/'], ['http://1.2.65536/'], ['http://4294967296/'],
  ['http://4294967295/'], ['http://1.2.3.4./'], ['http://1..2/'], ['http://foo.09/'], ['http://foo.0x/'],
  ['http://09.1/'], ['http://0x/'], ['http://1.2.3.09/'], ['http://foo.1.2/'],
  ['http://bücher.de/'], ['http://BÜCHER.de/'], ['http://xn--bcher-kva.de/'], ['http://XN--BCHER-KVA.de/'],
  ['http://xn--a.com/'], ['http://faß.de/'], ['http://ab--cd.com/'], ['http://-x.com/'], ['http://x_y.com/'],
  ['http://\u0661.1/'], ['http://\uFF21.com/'], ['http://a\u3002b/'], ['http://%C3%BC.de/'], ['http://%FF.de/'],
  ['http://\u200D.com/'], ['http://日本.jp:8080/p'], ['http://a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q/'],
  ['http:/h/x'], ['http:h/x'], ['http:///h/x'], ['http:\\\\h\\x'], ['http://'], ['http:///'], ['http://:80/'],
  ['https://:443'], ['http://h?q'], ['http://h#f'],
  // paths
  ['http://h/a/./b/../c'], ['http://h/a/%2e/b/%2E%2e/c'], ['http://h/a/..'], ['http://h/a/.'], ['http://h/..'],
  ['http://h/a/b/../../..'], ['http://h/a\\b\\..\\c'], ['http://h/a b/ä/€'], ['http://h/a^b{}`|'],
  ['http://h/a%20b/%zz'], ['http://h/a"b<c>d#e'], ['http://h/a?b/../c'], ['http://h//a//b/'],
  ['http://h/dav.php/calendars/alice/work/'], ['http://h/%2F/x'], ['http://h/.%2E/x'],
  // query and fragment
  ['http://h/?a b&c=d\'e"f<g>'], ['foo://h/?a b\'c'], ['http://h/?'], ['http://h/#'], ['http://h/?q#'],
  ['http://h/#a b"c`d<e>f#g'], ['http://h/?ä#ü'], ['http://h/p?a=1#f'],
  // whitespace handling
  ['  http://h/x  '], ['\thttp://h/\nx\r'], ['http://h/x\u0000'], ['\u0001http://h/'],
  // other schemes
  ['mailto:x'], ['mailto:Someone@Example.com?subject=hi#f'], ['urn:ietf:params:xml:ns:caldav'], ['data:text/plain,a b'],
  ['javascript:alert(1)'], ['foo://Host:99/A/../b?q#f'], ['foo://h'], ['foo:///x'], ['foo:/x/./y'], ['foo://a b/'],
  ['foo://[::1]/'], ['foo://%41/'], ['foo://a:b@h:1/'], ['sc:a b  ?q'], ['sc://h/a\\b'], ['1http://h/'],
  ['a+b-c.d:x'], ['smb://server/share'], ['webcal://h/cal.ics'], ['HTTP://h/'],
  ['file:///etc/passwd'], ['file://localhost/x'], ['file://LocalHost/x'], ['file://host/share/x'],
  ['file:///C:/x/../..'], ['file:///C|/x'], ['file:/C:/x'], ['file:c:\\x'], ['file://host/c:/x'], ['file:x'],
  ['file://h:80/'],
  // references against bases (RFC 3986 section 5.4)
  ['g:h', 'rfc'], ['g', 'rfc'], ['./g', 'rfc'], ['g/', 'rfc'], ['/g', 'rfc'], ['//g', 'rfc'], ['?y', 'rfc'],
  ['g?y', 'rfc'], ['#s', 'rfc'], ['g#s', 'rfc'], ['g?y#s', 'rfc'], [';x', 'rfc'], ['g;x', 'rfc'], ['g;x?y#s', 'rfc'],
  ['', 'rfc'], ['.', 'rfc'], ['./', 'rfc'], ['..', 'rfc'], ['../', 'rfc'], ['../g', 'rfc'], ['../..', 'rfc'],
  ['../../', 'rfc'], ['../../g', 'rfc'], ['../../../g', 'rfc'], ['../../../../g', 'rfc'], ['/./g', 'rfc'],
  ['/../g', 'rfc'], ['g.', 'rfc'], ['.g', 'rfc'], ['g..', 'rfc'], ['..g', 'rfc'], ['./../g', 'rfc'],
  ['./g/.', 'rfc'], ['g/./h', 'rfc'], ['g/../h', 'rfc'], ['g;x=1/./y', 'rfc'], ['g;x=1/../y', 'rfc'],
  ['g?y/./x', 'rfc'], ['g?y/../x', 'rfc'], ['g#s/./x', 'rfc'], ['g#s/../x', 'rfc'], ['http:g', 'rfc'],
  ['http:/g', 'rfc'], ['https:g', 'rfc'], ['\\\\g\\x', 'rfc'], ['\\g', 'rfc'], [' /g ', 'rfc'],
  // references a CalDAV client meets
  ['/dav.php/principals/alice/', 'dav'], ['/dav.php/calendars/alice/', 'davPort'], ['work/', 'dav'],
  ['work/task%201.ics', 'dav'], ['task 1.ics', 'dav'], ['dav.php/', 'dav'], ['/.well-known/caldav', 'davPort'],
  ['/baikal/html/dav.php/', 'davPort'], ['https://other.example.com/dav.php/calendars/alice/', 'dav'],
  ['http://dav.example.com/x', 'dav'], ['//other.example.com:8080/p', 'dav'], ['../../principals/alice/', 'dav'],
  ['https://dav.example.com:443/dav.php/', 'dav'], ['?x=1', 'dav'], ['', 'dav'], ['#f', 'dav'],
  ['/dav.php/calendars/alice/%E2%82%AC/', 'dav'], ['/dav.php/calendars/alice/€ list/', 'dav'],
  ['http://', 'dav'], ['https://[::1', 'dav'], ['http://h:x/', 'dav'], ['/a', 'davPort'],
  // other bases
  ['x', 'file'], ['/x', 'file'], ['..', 'file'], ['../..', 'file'], ['D:/y', 'file'], ['//h/x', 'file'],
  ['?q', 'file'], ['x', 'fileUnix'], ['///x', 'fileUnix'], ['#f', 'opaque'], ['x', 'opaque'], ['?q', 'opaque'],
  ['x', 'nonSpecial'], ['../x', 'nonSpecial'], ['?z', 'nonSpecial'], ['//other/x', 'nonSpecial'],
  ['', 'nonSpecial'], ['#g', 'nonSpecial'], ['http:x', 'nonSpecial'], ['foo:x', 'nonSpecial'],
  ['relative'], [''], ['/only/path'], ['?q'],
];

const out = cases.map(([input, baseName]) => {
  const base = baseName ? bases[baseName] : null;
  const row = { input, base };
  try {
    const u = base === null ? new URL(input) : new URL(input, base);
    Object.assign(row, {
      href: u.href, protocol: u.protocol, username: u.username, password: u.password, hostname: u.hostname,
      port: u.port, pathname: u.pathname, search: u.search, hash: u.hash, origin: u.origin,
    });
  } catch (e) {
    row.failure = true;
  }
  return row;
});
const target = path.join(__dirname, '..', 'tasks-core', 'tests', 'data', 'url_cases.json');
fs.writeFileSync(target, JSON.stringify(out, null, 1) + '\n');
console.log(`${out.length} cases written to ${target}`);
