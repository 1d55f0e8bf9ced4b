#!/usr/bin/python3
"""Drives the browser build in headless Chromium as a child and a parent would.

Serves the page on localhost as a static host does (pre-compressed files, caching headers),
waits for the menu, taps addition and its first level with touch events, drags the right
tiles onto the question marks until the level is done (ten hearts, three stars), reloads the
page and finds the stars on the chooser, then ends the server and reloads: the offline copy
still starts the game.

Around that: two and three tabs on the same records (one plays, the others show that the
game is open elsewhere and take over when asked; no star lost whichever is reloaded or closed),
the drawing buffer at a pixel ratio of 3, and a changed build deployed at the same address,
seen after one reload. A damaged stored record is then handled as on a disk. Last, browsers
set to French and to Chinese, and pages asking for German and Russian (?lang=), meet the menu
and a chooser in their language.

Usage: check_page.py SITE [--shots DIR] [--size WxH] [--figures FILE]
"""
import argparse
import base64
import json
import os
import re
import shutil
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import web_host  # noqa: E402

MENU = "scene_menu"
CHOOSER = "scene_chooseLevel_addition"
PLAY = ("scene_addition", "scene_addition2")
COUNTING_CHOOSER = "scene_chooseLevel_count"


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def nodes(tree, pred):
    out = []
    stack = [tree]
    while stack:
        n = stack.pop()
        if pred(n):
            out.append(n)
        stack.extend(reversed(n.get("children", [])))
    return out


def centre(n):
    b = n["bounds"]
    return (b[0] + b[2]) / 2, (b[1] + b[3]) / 2


class Page:
    def __init__(self, driver):
        self.d = driver

    def state(self):
        return self.d.execute_script("return window.Module && Module.mmState ? Module.mmState() : null;")

    def wait(self, what, pred, limit=30.0):
        end = time.monotonic() + limit
        last = None
        while time.monotonic() < end:
            last = self.state()
            if last and pred(last):
                return last
            time.sleep(0.05)
        raise Failure("waited %.0f s for %s; last scene: %s" % (limit, what, last and last.get("scene")))

    def wait_scene(self, scene, limit=30.0):
        scenes = scene if isinstance(scene, tuple) else (scene,)
        return self.wait(scene, lambda s: s.get("scene") in scenes and not s.get("transitioning", False), limit)

    def to_page(self, s, x, y):
        p = s["page"]
        return x * p["scale"] + p["offsetX"], y * p["scale"] + p["offsetY"]

    def touch(self, kind, points):
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def tap(self, s, node):
        x, y = self.to_page(s, *centre(node))
        self.touch("touchStart", [(x, y)])
        time.sleep(0.05)
        self.touch("touchEnd", [])

    def tap_where(self, scene_state, pred, what):
        found = [n for n in nodes(scene_state["tree"], pred) if n.get("touchable") and n.get("visible", True)]
        check(found, "nothing to tap: " + what)
        self.tap(scene_state, found[-1])

    def drag(self, s, a, b, steps=12, second_finger=None):
        x1, y1 = self.to_page(s, *a)
        x2, y2 = self.to_page(s, *b)
        extra = [second_finger] if second_finger else []
        self.touch("touchStart", [(x1, y1)])
        if extra:
            self.touch("touchStart", [(x1, y1)] + extra)
        for i in range(1, steps + 1):
            k = i / steps
            self.touch("touchMove", [(x1 + (x2 - x1) * k, y1 + (y2 - y1) * k)] + extra)
            time.sleep(0.02)
        # The finger rests a moment on the slot before it lifts, as a child's does: on a
        # loaded machine the last move and the lift could otherwise fall in one game frame.
        time.sleep(0.1)
        self.touch("touchEnd", [])

    def shot(self, shots, name):
        if shots:
            self.d.save_screenshot(os.path.join(shots, name))


def slots(tree):
    return nodes(tree, lambda n: "belongTo" in n.get("fields", {}))


def tiles(tree):
    return nodes(tree, lambda n: n.get("touchable") and "id" in n.get("fields", {}) and
                 "value" in n.get("fields", {}) and "belongTo" not in n.get("fields", {}))


def wait_tray(page):
    """The four tiles at rest at the bottom of the screen."""
    def resting(s):
        ts = tiles(s["tree"])
        rest = s["metrics"]["screenBottom"] - 100
        return ts and all(abs(t["stageY"] - rest) < 0.01 for t in ts) and not s.get("transitioning", False)
    return page.wait("the tiles in their tray", resting, 20)


def solve_slot(page, belong, second_finger=None):
    s = page.state()
    slot = [n for n in slots(s["tree"]) if n["fields"]["belongTo"] == belong]
    check(slot, "no open slot " + belong)
    value = slot[0]["fields"]["value"]
    tile = [t for t in tiles(s["tree"]) if t["fields"]["value"] == value]
    check(tile, "no tile of value %s" % value)
    page.drag(s, centre(tile[-1]), centre(slot[0]), second_finger=second_finger)
    page.wait("slot %s filled" % belong,
              lambda st: not [n for n in slots(st["tree"]) if n["fields"]["belongTo"] == belong], 5)


def press_when_still(page, name, limit=10):
    """Waits until the named button has slid in, then taps it."""
    last = [None]

    def still(s):
        b = nodes(s["tree"], lambda n: n.get("fields", {}).get("name") == name)
        if not b:
            return False
        x = b[0]["stageX"]
        ok = last[0] is not None and abs(last[0] - x) < 0.01 and x > s["metrics"]["screenLeft"]
        last[0] = x
        return ok
    s = page.wait("the %s button" % name, still, limit)
    b = nodes(s["tree"], lambda n: n.get("fields", {}).get("name") == name)[0]
    page.tap(s, b)


def full_stars_on(tree, level):
    tile = nodes(tree, lambda n: n.get("fields", {}).get("levelNum") == level)
    if not tile:
        return -1
    b = tile[0]["bounds"]
    n = 0
    for star in nodes(tree, lambda n: n.get("file") == "images/staryellow.png"):
        x, y = centre(star)
        n += b[0] < x < b[2] and b[1] < y < b[3] and star["alpha"] == 1.0
    return n


def stars_after(page, what):
    """The chooser shows three stars on level 1 once its tiles are in place."""
    try:
        page.wait("three stars on level 1", lambda st: full_stars_on(st["tree"], 1) == 3, 5)
    except Failure:
        record = page.d.execute_script(
            "try { return Module.FS.readFile('/data/zorblm_levels_addition.json', {encoding: 'utf8'}); }"
            " catch (e) { return String(e); }")
        raise Failure("no three stars on level 1 after %s; the stored record: %s" % (what, record))


def press_key(page, name, code):
    for kind in ("rawKeyDown", "keyUp"):
        page.d.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": name, "code": name, "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code})


def choose_by_keys(page, pred, what):
    """Tab until the focus ring is on the node, then Enter."""
    for _ in range(40):
        press_key(page, "Tab", 9)
        time.sleep(0.1)
        if nodes(page.state()["tree"], lambda n: n.get("focused") and pred(n)):
            press_key(page, "Enter", 13)
            return
    raise Failure("the focus ring never came to " + what)


def play_level_by(page, way, shots):
    """Addition level 1 from its chooser tile to the chooser again, by taps alone (a tap lifts
    a tile, a tap on its slot drops it) or by keys alone."""
    def choose(pred, what):
        if way == "keys":
            choose_by_keys(page, pred, what)
        else:
            page.tap_where(page.state(), pred, what)
    choose(lambda n: n.get("fields", {}).get("levelNum") == 1, "addition level 1")
    for visit in range(1, 11):
        page.wait_scene(PLAY)
        wait_tray(page)
        for belong in ("G2", "G1"):
            s = page.state()
            value = [n for n in slots(s["tree"]) if n["fields"]["belongTo"] == belong][0]["fields"]["value"]
            tile_id = [t for t in tiles(s["tree"]) if t["fields"]["value"] == value][-1]["fields"]["id"]
            choose(lambda n: n.get("fields", {}).get("id") == tile_id and "value" in n["fields"] and
                   "belongTo" not in n["fields"], "the tile of %s" % value)
            if visit == 1 and belong == "G2":
                time.sleep(0.3)
                page.shot(shots, "addition-lifted-by-%s.png" % way)
            choose(lambda n: n.get("fields", {}).get("belongTo") == belong, "slot " + belong)
            page.wait("slot %s filled by %s" % (belong, way),
                      lambda st: not [n for n in slots(st["tree"]) if n["fields"]["belongTo"] == belong], 5)
        if visit < 10:
            page.wait("heart %d by %s" % (visit, way), lambda st: st["score"]["levelCurrentHeart"] == visit, 5)
            if way == "keys":
                time.sleep(2.5)  # the buttons slide in
                choose_by_keys(page, lambda n: n.get("fields", {}).get("name") == "nextButton", "the next button")
            else:
                press_when_still(page, "nextButton")
            page.wait("the next visit", lambda st, v=visit: st.get("scene") == PLAY[v % 2] or
                      st.get("transitioning", False), 10)
    page.wait("the level's end by %s" % way, lambda st: st["score"]["levelCurrentHeart"] == 0, 10)
    page.wait_scene(CHOOSER, 20)


def open_menu(page, url):
    page.d.get(url)
    t0 = time.monotonic()
    s = page.wait_scene(MENU, 60)
    return s, time.monotonic() - t0


def brotli_bytes(site):
    """The whole site as a host sends it to a browser that takes brotli."""
    total = 0
    for dirpath, _, names in os.walk(site):
        for name in names:
            if name.endswith((".br", ".gz")):
                continue
            path = os.path.join(dirpath, name)
            total += os.path.getsize(path + ".br" if os.path.exists(path + ".br") else path)
    return total


def chromium(profile, w, h, extra=(), prefs=None):
    opts = webdriver.ChromeOptions()
    opts.binary_location = "/usr/bin/chromium"
    flags = ["--headless=new", "--disable-dev-shm-usage", "--mute-audio", "--user-data-dir=" + profile,
             "--window-size=%d,%d" % (w, h), "--no-first-run", "--disable-quic", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-gpu-sandbox", "--use-gl=angle",
             "--use-angle=swiftshader"] + list(extra)
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    for a in flags:
        opts.add_argument(a)
    opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    if prefs:
        opts.add_experimental_option("prefs", prefs)
    d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)
    d.set_script_timeout(60)
    emulate(d, w, h)
    return d


def emulate(d, w, h, ratio=1):
    """The page's own size and pixel ratio, as a device's screen, and its touch."""
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": w, "height": h, "deviceScaleFactor": ratio, "mobile": True})
    d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def open_tab(page, url, w, h):
    page.d.switch_to.new_window("tab")
    emulate(page.d, w, h)
    page.d.get(url)
    return page.d.current_window_handle


def cover(page):
    return page.d.execute_script("const c = document.querySelector('.cover.shown'); return c ? c.id : null;")


def records(page):
    return page.d.execute_script("return window.Module && Module.mmRecords ? Module.mmRecords() : null;")


def wait_elsewhere(page, what, limit=20):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r = records(page)
        if cover(page) == "elsewhere" and r and not r["mine"] and page.state() is None:
            return
        time.sleep(0.1)
    raise Failure("%s: no picture of the game open elsewhere (cover %s, records %s)" % (what, cover(page), records(page)))


def tap_here(page):
    """A finger on the picture's play button."""
    x, y = page.d.execute_script(
        "const r = document.getElementById('here').getBoundingClientRect();"
        "return [r.left + r.width / 2, r.top + r.height / 2];")
    page.touch("touchStart", [(x, y)])
    time.sleep(0.05)
    page.touch("touchEnd", [])


def stars_on_chooser(page, s, what):
    page.tap_where(s, lambda n: n.get("fields", {}).get("name") == "addition", "the addition button")
    page.wait_scene(CHOOSER)
    stars_after(page, what)


def deploy_changed(site):
    """Another build at the same address: a changed page, and so a new offline copy."""
    index = os.path.join(site, "index.html")
    with open(index) as f:
        html = f.read()
    with open(index, "w") as f:
        f.write(html.replace("<title>", '<meta name="mathmeadow-build" content="next">\n<title>', 1))
    sw = os.path.join(site, "sw.js")
    with open(sw) as f:
        worker = f.read()
    with open(sw, "w") as f:
        f.write(re.sub(r'"mathmeadow-[0-9a-f]+"', '"mathmeadow-0123456789abcdef"', worker, count=1))
    web_host.compress_files([index, sw])
    return "mathmeadow-0123456789abcdef"


def on_the_wire(site, w, h, mbit, profile):
    """A first and a repeat visit over a phone's link: bytes the server sent, first frames."""
    server = web_host.serve(site)
    url = "http://localhost:%d/" % server.server_address[1]
    d = chromium(profile, w, h)
    try:
        d.execute_cdp_cmd("Network.enable", {})
        d.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 40, "downloadThroughput": mbit * 1e6 / 8, "uploadThroughput": mbit * 1e6 / 8})
        page = Page(d)
        out = {}
        for visit in ("first", "repeat"):
            before = server.tally["bytes"]
            open_menu(page, url)
            out[visit + "_frame_s"] = round(d.execute_script("return Module.mmShownAt / 1000;"), 3)
            # The offline copy made (the first visit's last bytes), or checked for a newer one.
            d.execute_script("return navigator.serviceWorker.ready.then(() => true);")
            time.sleep(1)
            out[visit + "_bytes"] = server.tally["bytes"] - before
        return out
    finally:
        d.quit()
        server.shutdown()
        server.server_close()


def translation(code, msgid):
    """msgid's one-line translation in the sources' catalogue of code."""
    po = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "po", code + ".po")
    with open(po, encoding="utf-8") as f:
        m = re.search(r'^msgid "%s"\nmsgstr "(.+)"$' % re.escape(msgid), f.read(), re.M)
    check(m, "no translation of %r in %s" % (msgid, po))
    return m.group(1)


def check_languages(site, shots):
    """A browser set to French, then to Chinese, meets the menu's labels and a chooser's title
    in its language; ?lang=de and ?lang=ru choose those whatever the browser says. On a phone's
    screen (844x390 at a pixel ratio of 3)."""
    server = web_host.serve(site)
    url = "http://localhost:%d/" % server.server_address[1]
    work = tempfile.mkdtemp(prefix="mathmeadow-web-lang-")
    seen = {}
    try:
        for accept, query, code, source in (("fr-FR,fr", "", "fr", "navigator.languages"),
                                            ("zh-CN,zh", "", "zh_CN", "navigator.languages"),
                                            ("zh-CN,zh", "?lang=de", "de", "?lang"),
                                            ("en-US,en", "?lang=ru", "ru", "?lang")):
            d = chromium(os.path.join(work, code), 844, 390, ["--lang=" + accept.split(",")[0]],
                         {"intl.accept_languages": accept})
            try:
                emulate(d, 844, 390, 3)
                page = Page(d)
                s, _ = open_menu(page, url + query)
                lines = [e["message"] for e in d.get_log("browser")]
                check(any("language: %s (%s)" % (code, source) in m for m in lines),
                      "%s%s: the game says it plays in %s (%s): %s" % (accept, query, code, source,
                                                                         [m for m in lines if "language" in m]))
                files = sorted({n.get("file") for n in nodes(s["tree"], lambda n: "text-" in (n.get("file") or ""))})
                check(files and all(f.startswith("images/l10n/%s/" % code) for f in files),
                      "%s%s: the menu's labels in %s: %s" % (accept, query, code, files))
                time.sleep(1)
                page.shot(shots, "menu-%s.png" % code)
                page.tap_where(s, lambda n: n.get("fields", {}).get("name") == "subtraction", "the subtraction button")
                s = page.wait_scene("scene_chooseLevel_subtraction")
                title = translation(code, "Levels - Subtraction")
                texts = [n.get("text") for n in nodes(s["tree"], lambda n: n.get("text"))]
                check(title in texts, "%s%s: the chooser's title %r in %s: %s" % (accept, query, title, code, texts))
                time.sleep(1)
                page.shot(shots, "chooser-%s.png" % code)
                seen[code] = title
                if code == "de":
                    # The parents' report in the language too, its date in the language's form.
                    d.get("about:blank")
                    d.get(url + query + "#report")
                    page.wait_scene(MENU, 60)
                    page.wait("the report", lambda st: d.execute_script(
                        "return document.getElementById('report').classList.contains('shown');"), 10)
                    html = d.execute_script("return document.querySelector('#report iframe').srcdoc;")
                    asof = translation(code, "as of ")
                    m = re.search(re.escape(asof) + "([^<]*)<", html)
                    check('<html lang="de"' in html and m, "the report in German: %s" % html[:300])
                    check(not re.match(r"\d{4}-\d\d-\d\d", m.group(1)), "the report's date in German: %r" % m.group(1))
                    seen["report-de"] = asof + m.group(1)
            finally:
                d.quit()
    finally:
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)
    return seen


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("--shots", default="")
    ap.add_argument("--size", default="1280x800")
    ap.add_argument("--figures", default="")
    args = ap.parse_args()
    w, h = (int(v) for v in args.size.split("x"))
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    # A copy of the site, which a later step deploys again changed.
    work = tempfile.mkdtemp(prefix="mathmeadow-web-")
    site = os.path.join(work, "site")
    shutil.copytree(args.site, site)
    server = web_host.serve(site)
    url = "http://localhost:%d/" % server.server_address[1]
    profile = os.path.join(work, "profile")
    figures = {"size": args.size}

    driver = chromium(profile, w, h)
    page = Page(driver)
    try:
        # 1. The menu, and how soon its first frame came.
        s, menu_s = open_menu(page, url)
        figures["first_menu_frame_s"] = driver.execute_script(
            "return Module.mmShownAt ? Module.mmShownAt / 1000 : null;")
        figures["menu_ready_s"] = round(menu_s, 3)
        check(s["page"]["width"] == w and s["page"]["height"] == h,
              "the canvas fills the page: %s" % s["page"])
        time.sleep(1)
        page.shot(args.shots, "menu.png")
        figures["menu_frame_ms"] = page.state()["frameMs"]

        # The canvas follows the page: held upright the page asks to be turned, and turned
        # back the game fills it again.
        turned = (min(w, h), max(w, h))
        emulate(driver, *turned)
        page.wait("the canvas upright", lambda st: (st["page"]["width"], st["page"]["height"]) == turned, 5)
        check(driver.execute_script("return getComputedStyle(document.getElementById('turn')).display;") == "block",
              "the turn-me picture upright")
        page.shot(args.shots, "upright.png")
        emulate(driver, w, h)
        s = page.wait("the canvas turned back", lambda st: (st["page"]["width"], st["page"]["height"]) == (w, h), 5)
        check(driver.execute_script("return getComputedStyle(document.getElementById('turn')).display;") == "none",
              "no turn-me picture in landscape")

        # The music switch: off and on again, as on the desktop.
        page.tap_where(s, lambda n: n.get("file") == "images/music_on.png" and n.get("visible"), "music on")
        page.wait("the music off", lambda st: st["music"]["muted"] and st["music"]["paused"], 5)
        s = page.state()
        page.tap_where(s, lambda n: n.get("file") == "images/music_off.png" and n.get("visible"), "music off")
        s = page.wait("the music on", lambda st: not st["music"]["muted"] and st["music"]["playing"], 5)

        # A hidden tab pauses the game, as a minimised window does, and showing it resumes.
        sitter = driver.current_window_handle
        driver.switch_to.new_window("tab")
        time.sleep(0.5)
        driver.close()
        driver.switch_to.window(sitter)
        s = page.wait("the game resumed", lambda st: not st["paused"], 5)
        lines = [e["message"] for e in driver.get_log("browser")]
        check(any("paused: the window is out of sight" in m for m in lines) and any("resumed" in m for m in lines),
              "the hidden tab paused the game and resumed it")

        # Two tabs on the same records: the one opened second shows that the game is open
        # elsewhere, and its play button takes the records over; the first then sits still.
        player = open_tab(page, url, w, h)
        wait_elsewhere(page, "a second tab")
        tap_here(page)
        s = page.wait_scene(MENU, 30)
        driver.switch_to.window(sitter)
        wait_elsewhere(page, "the first tab, once the second took over")
        check(records(page)["gone"], "the first tab gave the records up")
        driver.switch_to.window(player)
        s = page.wait_scene(MENU, 10)

        # 2. A counting level, seen.
        page.tap_where(s, lambda n: n.get("fields", {}).get("name") == "counting", "the counting button")
        s = page.wait_scene(COUNTING_CHOOSER)
        page.tap_where(s, lambda n: n.get("fields", {}).get("levelNum") == 1, "counting level 1")
        page.wait(
            "a counting level", lambda st: st.get("scene", "").startswith("scene_count") and
            not st.get("transitioning", False))
        time.sleep(4)  # the numbers slide in
        page.shot(args.shots, "counting.png")
        # The browser's back button is the back key: back to the chooser, then the menu.
        driver.back()
        page.wait_scene(COUNTING_CHOOSER, 10)
        driver.back()
        s = page.wait_scene(MENU, 10)

        # 3. Addition level 1, played through: ten visits of two matches each.
        page.tap_where(s, lambda n: n.get("fields", {}).get("name") == "addition", "the addition button")
        s = page.wait_scene(CHOOSER)
        check(full_stars_on(s["tree"], 1) == 0, "no stars before the first visit")
        page.tap_where(s, lambda n: n.get("fields", {}).get("levelNum") == 1, "addition level 1")
        for visit in range(1, 11):
            page.wait_scene(PLAY)
            wait_tray(page)
            # A second finger on the back button during the first drag: ignored, so the
            # drag goes on and the game stays in the level.
            finger = None
            if visit == 1:
                st = page.state()
                back = nodes(st["tree"], lambda n: n.get("file") == "images/back.png" and n.get("touchable"))
                check(back, "a back button in the level")
                finger = page.to_page(st, *centre(back[0]))
            solve_slot(page, "G2", second_finger=finger)
            if visit == 1:
                time.sleep(0.5)
                check(page.state().get("scene") in PLAY, "the second finger on the back button was ignored")
            if visit == 1:
                page.shot(args.shots, "addition-dragged.png")
                figures["level_frame_ms"] = page.state()["frameMs"]
            solve_slot(page, "G1")
            if visit < 10:
                s = page.wait("heart %d" % visit, lambda st: st["score"]["levelCurrentHeart"] == visit, 5)
                press_when_still(page, "nextButton" if visit % 2 else "smileyButton")
                page.wait("the next visit", lambda st, v=visit: st.get("scene") == PLAY[v % 2] or
                          st.get("transitioning", False), 10)
        s = page.wait("the level's end", lambda st: st["score"]["levelCurrentHeart"] == 0, 10)
        figures["heap_bytes_after_level"] = driver.execute_script("return Module.HEAP8 ? Module.HEAP8.length : null;")
        figures["data_files"] = driver.execute_script("return Module.FS.readdir('/data');")
        # Right after the level: a reload keeps its stars.
        s, _ = open_menu(page, url)
        page.tap_where(s, lambda n: n.get("fields", {}).get("name") == "addition", "the addition button")
        s = page.wait_scene(CHOOSER)
        stars_after(page, "a reload right after the level")
        # The same level by taps alone, then by keys alone: each plays it to its end.
        for way in ("taps", "keys"):
            play_level_by(page, way, args.shots)

        # The parents' report at #report, the same page as the desktop's.
        driver.get("about:blank")  # else only the address's fragment would change
        driver.get(url + "#report")
        page.wait_scene(MENU, 60)
        page.wait("the report", lambda st: driver.execute_script(
            "return document.getElementById('report').classList.contains('shown');"), 10)
        html = driver.execute_script("return document.querySelector('#report iframe').srcdoc;")
        check(html.startswith("<!DOCTYPE html>") and "addition" in html.lower(), "the report shows the level played")

        # Three tabs: the one playing, the one sitting since the start (reloaded now), and a
        # new one that takes over; then closed in another order, and the reloaded one plays
        # again. Every one that plays finds the three stars.
        s, _ = open_menu(page, url)
        third = open_tab(page, url, w, h)
        wait_elsewhere(page, "a third tab")
        driver.switch_to.window(sitter)
        driver.refresh()
        wait_elsewhere(page, "the sitting tab reloaded")
        driver.switch_to.window(third)
        tap_here(page)
        s = page.wait_scene(MENU, 30)
        stars_on_chooser(page, s, "a third tab took over")
        driver.switch_to.window(player)
        wait_elsewhere(page, "the playing tab, once the third took over")
        driver.switch_to.window(third)
        driver.close()
        driver.switch_to.window(player)
        driver.close()
        driver.switch_to.window(sitter)
        tap_here(page)
        s = page.wait_scene(MENU, 30)
        stars_on_chooser(page, s, "the two others closed")

        # Back on the menu ends the game: a picture of a play button, no words, and a tap on
        # it plays again.
        driver.back()
        page.wait_scene(MENU, 10)
        driver.back()
        end = time.monotonic() + 10
        while cover(page) != "again" and time.monotonic() < end:
            time.sleep(0.1)
        check(cover(page) == "again", "the play-again picture after back on the menu (cover %s)" % cover(page))
        check(driver.execute_script("return document.body.innerText.trim();") == "",
              "no words on the play-again picture")
        x, y = driver.execute_script(
            "const r = document.querySelector('#again button').getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];")
        page.touch("touchStart", [(x, y)])
        time.sleep(0.05)
        page.touch("touchEnd", [])
        page.wait_scene(MENU, 30)

        # 4. The browser ended and started again: the stars are still there.
        driver.quit()
        driver = chromium(profile, w, h)
        page = Page(driver)
        s, _ = open_menu(page, url)
        stars_on_chooser(page, s, "a restart of the browser")

        # Sharp at a phone's pixel ratio: the drawing buffer is the canvas's size in device
        # pixels, and the content is placed on them.
        for (pw, ph, ratio, name) in ((844, 390, 3, "phone-844x390@3"), (1180, 820, 2, "tablet-1180x820@2")):
            emulate(driver, pw, ph, ratio)
            st = page.wait("the drawing buffer at %dx%d ratio %d" % (pw, ph, ratio),
                           lambda st: st["page"]["buffer"] == {"width": pw * ratio, "height": ph * ratio}, 10)
            size = driver.execute_script("return [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight];")
            check(size == [pw * ratio, ph * ratio, pw, ph], "the canvas's buffer and size at ratio %d: %s" % (ratio, size))
            check(abs(st["page"]["width"] - pw) <= 1 and abs(st["page"]["height"] - ph) <= 1,
                  "the content placed on the page at ratio %d: %s" % (ratio, st["page"]))
            if args.shots:
                time.sleep(1)
                page.shot(args.shots, name + ".png")
                if ratio == 3:
                    # A crop at device pixels: a third of the page's width from its left.
                    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
                        "format": "png", "clip": {"x": 0, "y": 0, "width": pw // 3, "height": ph // 2, "scale": 1}})
                    with open(os.path.join(args.shots, name + "-crop.png"), "wb") as f:
                        f.write(base64.b64decode(shot["data"]))
        # A phone with a notch and a home bar: the game keeps out of them, and a finger still
        # finds its buttons (the back button, to the menu).
        emulate(driver, 844, 390, 3)
        driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": {"left": 44, "right": 44, "bottom": 21}})
        st = page.wait("the canvas inside the safe area",
                       lambda st: st["page"]["buffer"] == {"width": 756 * 3, "height": 369 * 3}, 10)
        box = driver.execute_script("const r = canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
        check(box == [44, 0, 756, 369], "the canvas inside the safe area: %s" % box)
        # The chooser is made again for the new size; a touch meanwhile would be dropped.
        time.sleep(0.5)
        st = page.wait_scene(CHOOSER, 10)
        page.tap_where(st, lambda n: n.get("file") == "images/back.png", "the chooser's back button")
        page.wait_scene(MENU, 10)
        driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": {}})
        emulate(driver, w, h)
        page.wait("the drawing buffer back", lambda st: st["page"]["buffer"] == {"width": w, "height": h}, 10)

        # A changed build deployed at the same address: the page, shown again, finds it, and
        # one reload runs it.
        driver.execute_script("return navigator.serviceWorker.ready.then(() => true);")
        copy = deploy_changed(site)
        game_tab = driver.current_window_handle
        driver.switch_to.new_window("tab")
        time.sleep(0.5)
        driver.close()
        driver.switch_to.window(game_tab)
        end = time.monotonic() + 30
        while driver.execute_script("return caches.keys();") != [copy] and time.monotonic() < end:
            time.sleep(0.2)
        check(driver.execute_script("return caches.keys();") == [copy],
              "the new offline copy took over: %s" % driver.execute_script("return caches.keys();"))
        s, _ = open_menu(page, url)
        check(driver.execute_script("return !!document.querySelector('meta[name=mathmeadow-build]');"),
              "the changed build runs after one reload")

        # 5. The network gone: the offline copy starts the game.
        driver.execute_script("return navigator.serviceWorker.ready.then(() => true);")
        server.shutdown()
        server.server_close()
        s, _ = open_menu(page, url)
        check(s["scene"] == MENU, "the menu offline")

        # 6. A damaged stored record: the game starts, the level is empty again, and the
        # damaged file is kept aside, as on a disk.
        driver.execute_script(
            "Module.FS.writeFile('/data/zorblm_levels_addition.json', '{\"starsOnLevel\": [3, ');"
            "return new Promise((done) => Module.FS.syncfs(false, (e) => done(String(e || 'ok'))));")
        s, _ = open_menu(page, url)
        page.tap_where(s, lambda n: n.get("fields", {}).get("name") == "addition", "the addition button")
        s = page.wait_scene(CHOOSER)
        check(full_stars_on(s["tree"], 1) == 0, "a damaged record starts empty")
        kept = [f for f in driver.execute_script("return Module.FS.readdir('/data');")
                if f.startswith("zorblm_levels_addition.json.corrupt-")]
        check(kept, "the damaged record is kept aside")

        # A record another tab stored since this one read it is never overwritten: this tab's
        # next store leaves it and stops, showing the game open elsewhere.
        stored = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const path = '/data/mathmeadow-check.json';
            const entry = () => new Promise((got) => Module.IDBFS.getDB('/data', (err, db) => {
              db.transaction(['FILE_DATA']).objectStore('FILE_DATA').get(path).onsuccess =
                (e) => got(e.target.result);
            }));
            Module.FS.writeFile(path, 'this tab, first');
            Module.mmPersist().then(entry).then((first) => new Promise((put) => {
              Module.IDBFS.getDB('/data', (err, db) => {
                const tx = db.transaction(['FILE_DATA'], 'readwrite');
                first.timestamp = new Date(first.timestamp.getTime() + 60000);
                first.contents = new TextEncoder().encode('another tab');
                tx.objectStore('FILE_DATA').put(first, path);
                tx.oncomplete = put;
              });
            })).then(() => {
              Module.FS.writeFile(path, 'this tab, stale');
              return Module.mmPersist();
            }).then(entry).then((e) => done(new TextDecoder().decode(e.contents)));""")
        check(stored == "another tab", "a newer record kept: %r" % stored)
        wait_elsewhere(page, "a tab whose record another tab stored since")

        # Where the browser has no Web Locks the page keeps one player all the same.
        driver.get("about:blank")
        handles = []
        for n in range(2):
            if n:
                driver.switch_to.new_window("tab")
            emulate(driver, w, h)
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                   {"source": "delete Navigator.prototype.locks;"})
            driver.get(url)
            handles.append(driver.current_window_handle)
            if n == 0:
                page.wait_scene(MENU, 30)
        wait_elsewhere(page, "a second tab without Web Locks")
        tap_here(page)
        page.wait_scene(MENU, 30)
        driver.switch_to.window(handles[0])
        wait_elsewhere(page, "the first tab without Web Locks, once the second took over")
        figures["brotli_bytes"] = brotli_bytes(args.site)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    # On a phone's link (40 ms each way): what the first visit costs, and how soon a first and
    # a repeat visit show the menu.
    work = tempfile.mkdtemp(prefix="mathmeadow-web-")
    try:
        for mbit in (10, 2):
            figures["link_%d_mbit" % mbit] = on_the_wire(args.site, w, h, mbit, os.path.join(work, str(mbit)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    # The seven languages' pictures, sounds, catalogues and faces come with the page: 1 MiB
    # more than the English game's 6.
    figures["languages"] = check_languages(args.site, args.shots)
    first = figures["link_10_mbit"]["first_bytes"]
    check(first <= 7 << 20, "the first visit costs %.2f MiB on the wire (at most 7)" % (first / 1048576))
    print("web check: passed " + json.dumps(figures))
    if args.figures:
        with open(args.figures, "w") as f:
            json.dump(figures, f, indent=1)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("web check: FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
