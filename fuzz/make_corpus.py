#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the unit tests' data files
and small samples taken from the unit tests. Run again after changing the samples; it replaces the
generated files and leaves other files (regression inputs added by hand) alone."""
import hashlib
import json
import pathlib
import struct
import datetime

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "tasks-core" / "tests" / "data"
CORPUS = ROOT / "fuzz" / "corpus"


def write(target, name, content):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(content, str):
        content = content.encode("utf-8", "surrogateescape")
    (folder / f"seed-{name}").write_bytes(content)


def clear(target):
    folder = CORPUS / target
    if folder.exists():
        for path in folder.glob("seed-*"):
            path.unlink()


def short_hash(content):
    if isinstance(content, str):
        content = content.encode("utf-8", "surrogateescape")
    return hashlib.sha1(content).hexdigest()[:12]


# --- iCalendar ---------------------------------------------------------------------------------
def ical():
    clear("ical")
    write("ical", "other-client-tasks.ics", (DATA / "other-client-tasks.ics").read_bytes())
    todo = lambda *lines: "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\n" + "".join(
        line + "\r\n" for line in lines) + "END:VTODO\r\nEND:VCALENDAR\r\n"
    samples = [
        todo("UID:1", "SUMMARY;LANGUAGE=en:Buy milk", "DUE;VALUE=DATE:20240501", "PRIORITY:1",
             "STATUS:NEEDS-ACTION", "CATEGORIES:Einkauf,Home\\,Garden"),
        todo("X-A;P=\"a,b\",c;Q:v:w", "\vSUMMARY \t: padded value  ", "X;=a:v", "X; P =a:v", "X;P=a\"b:v",
             "ATTENDEE;CN=\"Doe, Jane\";ROLE=REQ-PARTICIPANT:mailto:jane@example.com"),
        todo("DTSTART;TZID=Europe/Berlin:20240301T090000", "DUE:20240302T100000Z", "COMPLETED:20240302T100000",
             "RRULE:FREQ=WEEKLY;BYDAY=MO,TH;COUNT=5", "X-QUORVEL-REPEAT-FROM:COMPLETION",
             "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER;RELATED=END:-PT1H30M", "DESCRIPTION:Reminder",
             "END:VALARM"),
        todo("DESCRIPTION:Gr\u00fc\u00dfe an alle\\; bitte Milch\\, Brot\\nZweite Zeile mit \u20ac und "
             "\U0001F600, lang genug zum Falten der Zeile am Ende",
             "SUMMARY:K\u00e4se \u20ac", "X-LONG:" + "x" * 200),
        "BEGIN:VTODO\nSUMMARY:Buy\n  milk\n\tand bread\nEND:VTODO\n",
        "\ufeffBEGIN:VTODO\r\nSUMMARY:a\r\r\nX:a\rb\r\nEND:VTODO\r",
        "begin:vcalendar\nversion:2.0\nBEGIN:VTODO\nsummary;language=de:Ein sehr langer Titel, der\n"
        "  \u00fcber die Faltgrenze hinaus geht\nX-P;A;B=\"x:y\":1\nEND:VTODO\nend:VCALENDAR",
        "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VTODO\r\n"
        "RECURRENCE-ID:20240301\r\nUID:1\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
        "BEGIN:VCALENDAR\r\nX-SECOND:1\r\nEND:VCALENDAR\r\n",
        "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nEND:VCALENDAR\r\n",
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e1\r\nSUMMARY:Meeting\r\nLOCATION:Room 1\r\n"
        "DTSTART;TZID=Europe/Berlin:20240315T100000\r\nDTEND;TZID=Europe/Berlin:20240315T110000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nSUMMARY:Day\r\nDTSTART;VALUE=DATE:20240316\r\nDURATION:P2D\r\nEND:VEVENT\r\n"
        "BEGIN:vevent\r\nSTATUS:CANCELLED\r\nDTSTART:20240315T080000Z\r\nEND:vevent\r\n"
        "BEGIN:VEVENT\r\nRECURRENCE-ID:20240315T090000Z\r\nDTSTART:20240315T090000Z\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n",
        "BEGIN:VTODO\r\nSUMM\r\n ARY\r\nEND:VTODO\r\n",
    ]
    for text in samples:
        write("ical", short_hash(text), text)


# --- XML ---------------------------------------------------------------------------------------
def xml():
    clear("xml")
    for path in sorted((DATA / "dav").glob("*.xml")):
        write("xml", path.name, path.read_bytes())
    samples = [
        "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/cal/a.ics</D:href><D:propstat><D:prop>"
        "<D:getetag>\"1\"</D:getetag><C:calendar-data xmlns:C=\"urn:ietf:params:xml:ns:caldav\">BEGIN"
        "</C:calendar-data></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
        "</D:multistatus>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<multistatus xmlns=\"DAV:\"><response><href>/cal/a.ics</href>"
        "<status>HTTP/1.1 404 Not Found</status></response></multistatus>",
        "<x:a xmlns=\"DAV:\" xmlns:=\"urn:x\"><b/><y:c/><d xmlns=\"\"/><e:f:g/><xml:h/><:i/></x:a>",
        "<a>&amp;lt;&#65;&#x41;&#X41;&nbsp;&#0;&#xD800;&#x1F600;AT&T &amp more&l1\r\nl2\rl3</a>",
        "<a>x<![CDATA[a &amp; <b>\r\n]]>y<!-- c --><?pi x?></a>",
        "<!DOCTYPE a [<!ENTITY e \"x>y\"> <!-- ] > -->]><a>&e;</a>",
        "<a xmlns:d=\"DAV:\" d:name=\"v1\" tabs=\"a\tb\r\nc\" refs=\"&lt;&#65;&#10;\" dup=\"1\" dup=\"2\" "
        "bare=\"a&b\" unquoted=x novalue single='s' last = \"ok\"/>",
    ]
    # Bodies grown to about 2 MiB by the target: head, 0xFF, a piece to repeat, 0xFF, tail.
    one_property = ("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a</d:href><d:propstat>"
                    "<d:status>HTTP/1.1 200 OK</d:status><d:prop>")
    one_property_end = "</d:prop></d:propstat></d:response></d:multistatus>"
    samples += [
        one_property + "\udcff<a/>\udcff" + one_property_end,
        one_property + "<x xmlns=\"urn:" + "n" * 2000 + "\">\udcff<a b='' c=''/>\udcff</x>" + one_property_end,
        "<multistatus xmlns=\"DAV:\">\udcff<response><href>x</href><propstat><status>HTTP/1.1 200</status>"
        "<prop><a/></prop></propstat></response>\udcff</multistatus>",
        "<a>\udcff<b xmlns='u'>t</b>\udcff</a>",
    ]
    for text in samples:
        write("xml", short_hash(text), text)


# --- JSON --------------------------------------------------------------------------------------
def json_corpus():
    clear("json")
    samples = [
        "{\"summary\":\"a\",\"description\":null,\"priority\":255,\"sortOrder\":-9223372036854775808,"
        "\"plannedMinutes\":4294967295,\"categories\":[\"a\",\"b\"],\"status\":{\"completed\":null}}",
        "[{\"k\":1},{\"k\":2}]",
        " {\"b\":1,\"a\":2} \r\n",
        "18446744073709551616",
        "[1.5e300,-0.0,1e-400,\"\\u00e4\\ud83d\\ude00\\\"\\\\\\/\\b\\f\\n\\r\\t\"]",
        "{\"listId\":\"l\",\"token\":1,\"tags\":[\"x\"]}",
        "{" + ",".join(f"\"k{i}\":{i}" for i in range(20)) + "}",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
        "{\"version\":1,\"accounts\":[{\"id\":\"a\",\"serverUrl\":\"https://dav.example.com/dav.php/\","
        "\"lists\":[{\"id\":\"l\",\"name\":\"Tasks\",\"color\":\"#ff0000\",\"syncToken\":null}]}],"
        "\"tasks\":[{\"uid\":\"u\",\"summary\":\"K\u00e4se\",\"due\":\"2024-05-01T09:00:00Z\",\"etag\":\"\\\"1\\\"\"}]}",
        "true", "null", "\"text\"",
        "{\n  \"closeToTray\": false,\n  \"reminders\": true,\n  \"defaultReminder\": -900,\n"
        "  \"quickAddShortcut\": null,\n  \"trayHintShown\": true\n}",
        "{\"id\":\"/c/x.ics#20240315T090000Z\",\"calendarId\":\"/c/\",\"title\":\"Busy\","
        "\"start\":\"2024-03-15T09:00:00Z\",\"end\":\"2024-03-15T10:00:00Z\",\"allDay\":false,"
        "\"location\":null,\"color\":\"#ff0000\"}",
        "{\"since\":\"2024-05-01T07:00:00Z\",\"fired\":{\"a@1714546800\":\"2024-05-01T07:00:00Z\"},"
        "\"snoozed\":{\"b\":\"2024-05-01T07:00:00.123400Z\"}}",
        "{\"since\":\"2024-05-01T09:00:00.5+02:00\",\"fired\":{\"a@1\":\"2024-05-01T07:00:00Z\","
        "\"b@2\":\"2024-05-01T07:00:00z\"},\"other\":[1],\"snoozed\":{\"x\":\"2024-05-01T09:00:00+02:00\"}}",
    ]
    for text in samples:
        write("json", short_hash(text), text)


# --- Repeat rules ------------------------------------------------------------------------------
ZONES = ["UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Pacific/Apia",
         "Pacific/Kiritimati", "America/St_Johns", "Asia/Kathmandu"]


def rrule_header(kind, zone, day, seconds=0, not_before=0):
    """kind 0 date, 1 floating, 2 UTC; day as ISO text; not_before as a day offset."""
    days = (datetime.date.fromisoformat(day) - datetime.date(1970, 1, 1)).days
    # Folded into the years 0 to 9999 by the target: give the offset from 0000-01-01 directly.
    first = -719528  # 0000-01-01
    folded = days - first
    return struct.pack("<BiBBBh", kind | ZONES.index(zone) << 2, folded, seconds & 0xFF, seconds >> 8 & 0xFF,
                       seconds >> 16 & 0xFF, not_before)


def rrule():
    clear("rrule")
    cases = [
        ("FREQ=DAILY;INTERVAL=2", 0, "Europe/Berlin", "2024-05-01", 0, 0),
        (" FREQ = daily ; interval = +3 ; ", 1, "Europe/Berlin", "2024-05-01", 18 * 3600 + 1800, 5),
        ("RRULE:FREQ=MONTHLY;BYDAY=-1FR", 0, "UTC", "2024-05-06", 0, 0),
        ("FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", 0, "America/New_York", "2024-01-01", 0, 0),
        ("FREQ=MONTHLY;BYMONTHDAY=-31", 0, "UTC", "2024-01-31", 0, 1),
        ("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;WKST=SU", 2, "Australia/Lord_Howe", "2024-05-09", 7 * 3600, 0),
        ("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", 0, "Europe/Berlin", "2024-05-31", 0, 1),
        ("FREQ=YEARLY;BYMONTHDAY=-1;BYSETPOS=12", 0, "UTC", "2024-05-06", 0, 0),
        ("FREQ=DAILY;COUNT=20", 0, "Europe/Berlin", "2024-05-01", 0, 10),
        ("FREQ=DAILY;UNTIL=20240510T000000Z;FROM=COMPLETION", 2, "Pacific/Apia", "2011-12-28", 10 * 3600, 0),
        ("FREQ=DAILY;UNTIL=99991231", 0, "UTC", "9999-12-30", 0, 1),
        ("FREQ=WEEKLY;INTERVAL=4294967295;BYDAY=MO,FR", 0, "Pacific/Kiritimati", "2024-05-06", 0, 0),
        ("FREQ=MONTHLY;BYDAY=5MO;BYMONTH=2", 1, "America/St_Johns", "2024-05-06", 3600, 0),
        ("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29", 2, "Asia/Kathmandu", "2024-02-29", 23 * 3600, 1),
        ("FREQ=MONTHLY;INTERVAL=4294967295;BYMONTHDAY=31", 0, "UTC", "2024-05-06", 0, 0),
        ("FREQ=DAILY", 2, "Europe/Berlin", "2024-03-30", 7 * 3600, 1),
        ("2024-05-01T09:00:00.5+02:00", 0, "UTC", "2024-05-01", 0, 0),
        ("2024-05-01T18:30", 0, "UTC", "2024-05-01", 0, 0),
    ]
    for text, kind, zone, day, seconds, not_before in cases:
        content = rrule_header(kind, zone, day, seconds, not_before) + text.encode()
        write("rrule", short_hash(content), content)


# --- WWW-Authenticate --------------------------------------------------------------------------
def auth():
    clear("auth")
    samples = [
        "Digest realm=\"BaikalDAV\",qop=\"auth\",nonce=\"abc\",opaque=\"o\"",
        "Basic realm=\"x\", Digest nonce=n",
        "Digest realm=\"a\\\"b\"",
        "Digest realm=\"open, nonce=x",
        "Digest realm=my realm , nonce=x=y",
        "realm=\"r\", Basic\nBasic   = 1, Digest",
        "Digest\tnonce=n,\u00a0Basic",
        "digest realm=\"r\", qop=\"auth,auth-int\", algorithm=sha-256, nonce=\"n\"",
        "Digest realm=\"a\", nonce=\"1\", algorithm=SHA-512-256\nBasic",
        "Digest nonce=\"1\", algorithm=SHA-256-sess\nDigest nonce=\"2\", algorithm=SHA-256",
        "DIGEST Nonce=\"n\", qop=\"auth-int\", STALE=TRUE, opaque=\"o\", nonce=\"later\"",
        "Negotiate\nNTLM",
    ]
    for text in samples:
        write("auth", short_hash(text), text)


# --- URLs --------------------------------------------------------------------------------------
def url():
    clear("url")
    cases = json.loads((DATA / "url_cases.json").read_text())
    seen = set()
    for case in cases:
        text = case["input"] if case["base"] is None else case["base"] + "\n" + case["input"]
        if text in seen:
            continue
        seen.add(text)
        write("url", short_hash(text), text)


# --- Text decoding ------------------------------------------------------------------------------
ENCODINGS = ["Utf8", "Ibm866", "Iso8859_2", "Iso8859_3", "Iso8859_4", "Iso8859_5", "Iso8859_6", "Iso8859_7",
             "Iso8859_8", "Iso8859_8I", "Iso8859_10", "Iso8859_13", "Iso8859_14", "Iso8859_15", "Iso8859_16",
             "Koi8R", "Koi8U", "Macintosh", "Windows874", "Windows1250", "Windows1251", "Windows1252",
             "Windows1253", "Windows1254", "Windows1255", "Windows1256", "Windows1257", "Windows1258",
             "XMacCyrillic", "Gbk", "Gb18030", "Big5", "EucJp", "Iso2022Jp", "ShiftJis", "EucKr", "Replacement",
             "Utf16Be", "Utf16Le", "XUserDefined"]


def charset():
    clear("charset")
    samples = [
        ("Utf8", b"caf\xc3\xa9 a\xffb\xe2\x82"), ("Windows1252", b"\x80\x81\xe9"),
        ("Utf16Le", b"a\0\xac\x20\x3d\xd8\x00\xde\x3d\xd8a\0b"), ("Utf16Be", b"\0a\x20\xac"),
        ("XUserDefined", b"a\x80"), ("Koi8R", b"\xe1\xe2"), ("ShiftJis", b"\x82\xa0\x82"),
        ("Windows1251", b"\xc1"), ("Gbk", b"\xb0\xa1\xb0"), ("Gb18030", b"\x81\x30\x81\x30\xb0\xa1"),
        ("Big5", b"\xa4\x40\x87\x40"), ("EucJp", b"\xa4\xa2\x8f\xa2\xaf"),
        ("Iso2022Jp", b"\x1b$B$\"\x1b(B\x1b(J\\\x1b$@"), ("EucKr", b"\xb0\xa1\xc8"),
        ("Iso8859_16", b"\xa4\x80"), ("Windows1255", b"\xe0\xd0"), ("Utf8", b"\xef\xbb\xbfx\xc3\xa9"),
        ("Utf8", b"\xff\xfeh\0i\0"), ("Windows1252", b"\xfe\xff\0h\0i"), ("Replacement", b"anything"),
    ]
    for name, data in samples:
        content = bytes([ENCODINGS.index(name)]) + data
        write("charset", short_hash(content), content)
    for label in ["utf-8", "  UTF8\t", "iso-8859-1", "unicodefffe", "koi8-ru", "x-user-defined", "csiso2022kr"]:
        write("charset", short_hash(label), label)


# --- Cache file ---------------------------------------------------------------------------------
def cache():
    clear("cache")
    full = (
        '{"schema":1,"account":{"serverUrl":"https://dav.example/","username":"alice","principalUrl":"/p/",'
        '"homeUrl":"/h/","acceptInvalidCerts":false},'
        '"lists":[{"id":"/c/","name":"Work","color":"#00ff00","order":-3,"readOnly":false,"ctag":"ct1"},'
        '{"id":"/d/","name":"D\u00e9","color":null,"order":null,"readOnly":true}],'
        '"entries":[{"href":"/c/B.ics","listId":"/c/","etag":null,"ics":"B\\r\\n","state":"created","version":5},'
        '{"href":"/c/a.ics","listId":"/c/","etag":"\\"1\\"","ics":"A\\r\\n","state":"synced","version":0},'
        '{"href":"/c/a%20b.ics","listId":"/c/","etag":"\\"2\\"","ics":"C \\"q\\"","state":"deleted","version":7}],'
        '"lastSync":"2025-03-01T08:15:00Z",'
        '"conflicts":[{"href":"/c/B.ics","listId":"/c/","local":"L","remoteDeleted":false,"awaiting":true,'
        '"at":"2025-03-01T08:00:00Z"},{"href":"/c/a.ics","listId":"/c/","local":null,"remoteDeleted":true,'
        '"awaiting":false,"at":"2025-03-01T08:01:00Z"}],'
        '"events":[{"from":"2025-03-01","to":"2025-04-01","fetchedAt":"2025-03-01T08:15:00Z","events":['
        '{"id":"/e/1.ics","calendarId":"/e/","title":"Meeting","start":"2025-03-03T09:00:00Z",'
        '"end":"2025-03-03T10:00:00Z","allDay":false,"location":null,"color":"#123456"}]}],'
        '"history":{"/c/a.ics":[{"at":"2025-03-01T08:00:00Z","source":"created","ics":"A\\r\\n"},'
        '{"at":"2025-03-01T08:05:00Z","source":"here","ics":"A2"}]}}')
    samples = [
        full,
        '{}',
        '{"schema":1,"entries":[{"href":"/a","listId":"/l/","ics":"","state":"synced"}],"zzz":[1,{"x":null}]}',
        '{"entries":[{"href":"/a","listId":"/l/","ics":"x","state":"modified","version":18446744073709551615},'
        '{"href":"/A","listId":"/l/","ics":"y","state":"synced"}]}',
        '{"history":{"/a":[{"at":"t","source":"elsewhere","ics":"x"}],"/a":[]}}',
        '[1.5e300,-0.0,-9223372036854775808,18446744073709551616,"\\u00e4\\ud83d\\ude00\\"",true,null]',
    ]
    for text in samples:
        write("cache", short_hash(text), text)


# --- commands from the page --------------------------------------------------------------------
def command():
    clear("command")
    work = "/dav.php/calendars/alice/work/"
    home = "/dav.php/calendars/alice/home/"
    archive = "/dav.php/calendars/alice/archive/"
    a, b, k, r, c = work + "a.ics", work + "b.ics", work + "k.ics", home + "r.ics", home + "c.ics"

    def call(command_name, **args):
        return command_name + " " + json.dumps(args, separators=(",", ":"), ensure_ascii=False)

    samples = [
        [call("get_snapshot"), call("get_status"), call("get_settings")],
        [call("create_task", listId=work, task={"summary": "New", "due": "2025-03-05", "priority": 5,
                                                 "categories": ["x"], "reminders": [{"offset": -600}],
                                                 "parentUid": "a"})],
        [call("create_task", listId=archive, task={"summary": "Refused"})],
        [call("update_task", id=a, patch={"summary": "Plan 2", "status": "completed", "due": None,
                                          "plannedMinutes": 30, "sortOrder": -3})],
        [call("update_task", id=r, patch={"status": "completed", "rrule": "FREQ=DAILY;COUNT=2",
                                          "reminders": [{"offset": 0, "related": "due"}]})],
        [call("update_task", id=a, patch={"priority": 256})],
        [call("update_tasks", updates=[{"id": a, "patch": {"sortOrder": 1}}, {"id": b, "patch": {"sortOrder": 2}}])],
        [call("update_tasks", updates=[{"id": a, "patch": {"summary": "x"}}, {"id": work + "none.ics", "patch": {}}])],
        [call("move_task", id=a, listId=home), call("get_snapshot")],
        [call("move_task", id=b, listId=archive)],
        [call("delete_tasks", ids=[a, b]), call("undo_delete", token=1)],
        [call("delete_tasks", ids=[c, work + "gone.ics"]), call("undo_delete", token=2)],
        [call("resolve_conflict", id=k, resolution={"keep": "mine"})],
        [call("resolve_conflict", id=k, resolution={"keep": "merge", "patch": {"summary": "Both"}})],
        [call("resolve_conflict", id=a, resolution={"keep": "theirs"})],
        [call("task_history", id=a), call("task_history", id=k)],
        [call("get_events", **{"from": "2025-03-01", "to": "2025-04-01"})],
        [call("create_list", name="Trips", color="#123456"), call("update_list", id=work, name=None, color=None),
         call("delete_list", id=home)],
        [call("update_settings", patch={"closeToTray": True, "reminders": False, "defaultReminder": 15,
                                        "quickAddShortcut": "Super+Alt+N", "launchAtLogin": True})],
        [call("suspend_shortcut", suspend=True), call("open_link", url="https://example.com/a?b#c")],
        [call("reminder_action", uid="r", action="snooze", minutes=10), call("reminder_action", uid="a",
                                                                              action="done", minutes=None)],
        [call("connect", args={"serverUrl": "http://127.0.0.1:9/", "username": 5, "password": "secret-pass",
                                "acceptInvalidCerts": True})],
        [call("sync_now"), call("sign_out"), call("prepare_for_update"), call("updates_supported")],
        [call("test_notification"), call("hide_quick_add"), call("window_ready"), call("quit_app")],
        ["update_task {\"id\":\"" + a + "\",\"patch\":{\"summary\":\"a\",\"summary\":\"b\"}}",
         "delete_tasks [1]", "undo_delete", "move_task {\"id\":1e3}"],
    ]
    for lines in samples:
        text = "\n".join(lines)
        write("command", short_hash(text), text)


if __name__ == "__main__":
    ical()
    xml()
    json_corpus()
    rrule()
    auth()
    url()
    charset()
    cache()
    command()
