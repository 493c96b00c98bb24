#!/usr/bin/python3
"""The page of lyapunov-serve in a real browser (headless Chromium) against the real server.

Usage: browser_test.py LYAPUNOV_SERVE LYAPUNOV LYAPUNOV_EXPORT

Serves a folder with a finished job and an unfinished one, and checks what a user sees: the job
list, the map's pixels against lyapunov-export's picture of the same level (edge tiles at their
own size, nothing outside the picture), the pointer's (a, b), a wheel zoom to the next level,
panning with the arrow keys, a palette change, the view restored from the URL after a reload, a
saved view whose parameter file holds the view's rectangle and runs in lyapunov to that
rectangle's picture, and the download link. No console error may be logged on the way.

Exit 0 when everything passes, 1 with the failures listed, 77 (skipped) when Chromium, its
driver or Selenium is missing, unless CI is "true".
"""

import io
import math
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request


def missing_tool(reason):
    if os.environ.get("CI") == "true":
        print(f"browser_test: {reason}; CI needs it")
        sys.exit(1)
    print(f"browser_test: skipped: {reason}")
    sys.exit(77)


try:
    from PIL import Image, ImageChops
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError as error:
    # Debian's python3-selenium and python3-pil belong to /usr/bin/python3; another python3
    # first on PATH (a virtual environment, pyenv) runs the test with that one instead.
    SYSTEM_PYTHON = "/usr/bin/python3"
    if os.path.exists(SYSTEM_PYTHON) and not os.environ.get("LYAPUNOV_BROWSER_TEST_REEXEC"):
        os.environ["LYAPUNOV_BROWSER_TEST_REEXEC"] = "1"
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__), *sys.argv[1:]])
    missing_tool(f"no {error.name} for {sys.executable}")

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
CHROMEDRIVER = shutil.which("chromedriver")
if not CHROMIUM or not CHROMEDRIVER:
    missing_tool("no chromium or chromedriver on PATH")

BASE_WIDTH, BASE_HEIGHT, TILE = 640, 480, 256
# The map's background (app.css): what the map shows where the picture is not.
MAP_BACKGROUND = (0x8A, 0x8A, 0x90)
SAMPLE_VALUES = ["2.5", "3.4", "3.4", "4", "AB", "0.5", "60"]
WAIT = 30  # seconds for any one thing the page does

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}")
    return condition


def write_job(folder, name, bounds, column, row, sequence, rate, iterations):
    lines = [*bounds, str(column), str(row), sequence, rate, str(iterations)]
    with open(os.path.join(folder, f"{name}.dta"), "wb") as f:
        f.write("".join(f"{line}\r\n" for line in lines).encode())


def read_job(folder, name):
    with open(os.path.join(folder, f"{name}.dta"), "rb") as f:
        text = f.read().decode()
    check(text.endswith("\r\n") and text.count("\r\n") == 9, f"{name}.dta: nine CR LF lines")
    return [line.strip() for line in text.split("\r\n")[:9]]


def run(args, folder, **kwargs):
    return subprocess.run(args, cwd=folder, capture_output=True, timeout=120, **kwargs)


def export_png(export, folder, values, size, options=(), out="reference.png"):
    """lyapunov-export's fresh picture of VALUES (seven strings) at SIZE, as an RGB image."""
    result = run([export, "--job", ",".join(values), "--size", size, *options, "-o", out], folder)
    if result.returncode != 0:
        raise RuntimeError(f"lyapunov-export --job failed: {result.stderr.decode()}")
    return Image.open(os.path.join(folder, out)).convert("RGB")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(serve, folder):
    port = free_port()
    server = subprocess.Popen([serve, folder, "--port", str(port)], stderr=subprocess.PIPE,
                              stdout=subprocess.DEVNULL)
    line = server.stderr.readline().decode()
    if "serving" not in line:
        server.kill()
        raise RuntimeError(f"lyapunov-serve did not start: {line!r}")
    return server, f"http://127.0.0.1:{port}"


def fetch(url):
    with urllib.request.urlopen(url, timeout=WAIT) as response:
        return response.status, response.headers, response.read()


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    # A known viewport and one device pixel per CSS pixel make screenshot pixels tile pixels.
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--window-size=1400,1100", "--force-device-scale-factor=1",
                     "--hide-scrollbars"]:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def console_errors(driver):
    return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def wait_for_tiles(driver, level):
    """Waits until the map shows level LEVEL completely, and the animations have ended."""
    def ready(d):
        return d.execute_script(
            "return document.body.dataset.tiles === 'loaded' &&"
            " !document.querySelector('.leaflet-zoom-anim') &&"
            " document.getElementById('level').textContent.startsWith(arguments[0] + ' ') &&"
            # the level before is gone (Leaflet keeps it 250 ms), the fade-in has ended
            " [...document.querySelectorAll('#map img.leaflet-tile')].every((t) =>"
            "   t.classList.contains('leaflet-tile-loaded') &&"
            "   new URL(t.src).pathname.split('/')[3] === arguments[0] &&"
            "   getComputedStyle(t).opacity === '1')",
            str(level))
    try:
        WebDriverWait(driver, WAIT).until(ready)
    except TimeoutException:
        unready = [t["src"] for t in driver.execute_script("""
            return [...document.querySelectorAll('#map img.leaflet-tile')]
              .filter((t) => !t.classList.contains('leaflet-tile-loaded')).map((t) => ({src: t.src}));
            """)]
        raise RuntimeError(f"level {level} not shown in {WAIT} s (level {text(driver, 'level')!r},"
                           f" tiles not loaded: {unready[:4]}, console: {console_errors(driver)})")


def shown_tiles(driver):
    return driver.execute_script("""
        return [...document.querySelectorAll('#map img.leaflet-tile-loaded')].map((t) => {
          const r = t.getBoundingClientRect();
          return {src: t.src, left: r.left, top: r.top, width: r.width, height: r.height,
                  naturalWidth: t.naturalWidth, naturalHeight: t.naturalHeight};
        });""")


def map_rect(driver):
    """The map's place in the viewport, which is what a screenshot shows."""
    r = driver.execute_script("return document.getElementById('map').getBoundingClientRect()")
    return r["x"], r["y"], r["width"], r["height"]


def control_rects(driver):
    """The zoom buttons drawn over the map."""
    return driver.execute_script("""
        return [...document.querySelectorAll('#map .leaflet-control')].map((c) => {
          const r = c.getBoundingClientRect();
          return [r.left, r.top, r.right, r.bottom];
        });""")


def check_map_shows(driver, reference, level, what):
    """The map's pixels are REFERENCE (the whole picture at LEVEL) where the picture is and the
    map's background elsewhere. Returns where the picture's top left is on the screen."""
    width, height = BASE_WIDTH << level, BASE_HEIGHT << level
    driver.execute_script("window.scrollTo(0, 0)")  # typing into a field may have scrolled
    origins = set()
    tiles = [t for t in shown_tiles(driver) if f"/{level}/" in urllib.parse.urlsplit(t["src"]).path]
    check(tiles, f"{what}: tiles of level {level} shown")
    for t in tiles:
        path = urllib.parse.urlsplit(t["src"]).path
        x, y = (int(part) for part in path[: -len(".png")].split("/")[-2:])
        check(path.startswith("/tiles/") and 0 <= x * TILE < width and 0 <= y * TILE < height,
              f"{what}: tile {path} lies in the picture")
        expected = (min(TILE, width - x * TILE), min(TILE, height - y * TILE))
        check((t["naturalWidth"], t["naturalHeight"]) == expected,
              f"{what}: tile {path} is {t['naturalWidth']}x{t['naturalHeight']}, not {expected}")
        check((t["width"], t["height"]) == expected,
              f"{what}: tile {path} shown at {t['width']}x{t['height']}, not at its own size")
        origins.add((t["left"] - x * TILE, t["top"] - y * TILE))
    if not check(len(origins) == 1, f"{what}: all tiles on one grid ({sorted(origins)[:4]})"):
        return None
    ox, oy = origins.pop()
    check(ox == int(ox) and oy == int(oy), f"{what}: tiles on whole pixels ({ox}, {oy})")
    ox, oy = int(ox), int(oy)

    screen = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")
    mx, my, mw, mh = map_rect(driver)
    if not check(all(v == int(v) for v in (mx, my, mw, mh)), f"{what}: map on whole pixels"):
        return None
    mx, my, mw, mh = int(mx), int(my), int(mw), int(mh)
    check(screen.size[0] >= mx + mw and screen.size[1] >= my + mh, f"{what}: map on screen")
    actual = screen.crop((mx, my, mx + mw, my + mh))
    expected = Image.new("RGB", (mw, mh), MAP_BACKGROUND)
    expected.paste(reference, (ox - mx, oy - my))
    inside = Image.new("L", (mw, mh), 0)
    inside.paste(255, (ox - mx, oy - my, ox - mx + width, oy - my + height))
    outside = ImageChops.invert(inside)
    for left, top, right, bottom in control_rects(driver):  # the zoom buttons are neither
        box = (math.floor(left) - mx, math.floor(top) - my,
               math.ceil(right) - mx, math.ceil(bottom) - my)
        inside.paste(0, box)
        outside.paste(0, box)
    red, green, blue = ImageChops.difference(actual, expected).split()
    worst = ImageChops.lighter(ImageChops.lighter(red, green), blue)
    off = worst.point(lambda v: 255 if v > 2 else 0)  # more than 2 in any channel

    def count(mask):
        return ImageChops.multiply(off, mask).histogram()[255]

    compared, wrong, outside_wrong = inside.histogram()[255], count(inside), count(outside)
    check(compared > 0, f"{what}: the map shows part of the picture")
    check(wrong == 0, f"{what}: {wrong} of {compared} map pixels differ from lyapunov-export's")
    check(outside_wrong == 0, f"{what}: {outside_wrong} pixels outside the picture not background")
    return ox, oy


def check_tiles_requested(driver, what):
    """Every tile the page has asked for since it loaded lies inside the picture of its level."""
    paths = driver.execute_script("""
        return performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)
                          .filter((p) => p.startsWith('/tiles/'));""")
    check(paths, f"{what}: tiles requested")
    for path in paths:
        level, x, y = (int(part) for part in path[: -len(".png")].split("/")[-3:])
        check(0 <= level and 0 <= x * TILE < BASE_WIDTH << level
              and 0 <= y * TILE < BASE_HEIGHT << level, f"{what}: {path} requested")


def view_rectangle(job, level, origin, rect):
    """The (a, b) rectangle of what the map shows of the picture, clipped to the picture."""
    (ox, oy), (mx, my, mw, mh) = origin, rect
    width, height = BASE_WIDTH << level, BASE_HEIGHT << level
    left, right = max(0, mx - ox), min(width, mx + mw - ox)
    top, bottom = max(0, my - oy), min(height, my + mh - oy)
    amin, amax, bmin, bmax = job
    return (amin + left * (amax - amin) / width, amin + right * (amax - amin) / width,
            bmax - bottom * (bmax - bmin) / height, bmax - top * (bmax - bmin) / height)


def text(driver, element_id):
    return driver.find_element(By.ID, element_id).text


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    serve, lyapunov, export = (os.path.abspath(p) for p in sys.argv[1:])
    folder = tempfile.mkdtemp(prefix="lyapunov-browser-")
    server = driver = None
    try:
        # "sample" finished by lyapunov itself; "part" stopped at row 137 without a picture.
        write_job(folder, "sample", SAMPLE_VALUES[:4], 0, 0, "AB", "0.5", 60)
        env = dict(os.environ, LYAPUNOV_DISPLAY="none")
        done = run([lyapunov, "sample"], folder, env=env, stdin=subprocess.DEVNULL)
        check(done.returncode == 0, f"lyapunov sample: {done.stderr.decode()}")
        write_job(folder, "part", ["3", "3.5", "3.5", "4"], 12, 137, "AAB", "0.5", 60)
        job = tuple(float(v) for v in SAMPLE_VALUES[:4])

        server, base = start_server(serve, folder)
        driver = start_browser()
        driver.get(f"{base}/#job=sample&z=0")
        wait_for_tiles(driver, 0)

        # The list: each job with its status, a thumbnail only where a picture exists.
        for name, status, thumb in [("sample", "complete", True),
                                    ("part", "stopped at row 137, column 12", False)]:
            item = driver.find_element(By.CSS_SELECTOR, f'#jobs li[data-name="{name}"]')
            check(status in item.text, f"list: {name} says {status!r} ({item.text!r})")
            images = item.find_elements(By.TAG_NAME, "img")
            check(bool(images) == thumb, f"list: {name} has a thumbnail: {thumb}")
            if images:
                check(driver.execute_script("return arguments[0].naturalWidth", images[0]) == 160,
                      f"list: {name}'s thumbnail loaded at 160 pixels")

        level0 = export_png(export, folder, SAMPLE_VALUES, "640x480")
        origin = check_map_shows(driver, level0, 0, "level 0")
        check(console_errors(driver) == [], "no console error on the first load")

        # The pointer's (a, b) is that of the pixel under it.
        if origin:
            column, row = 200, 100
            map_el = driver.find_element(By.ID, "map")
            mx, my, mw, mh = map_rect(driver)
            ActionChains(driver).move_to_element_with_offset(
                map_el, origin[0] + column - mx - mw // 2, origin[1] + row - my - mh // 2
            ).perform()
            a = job[0] + column * (job[1] - job[0]) / BASE_WIDTH
            b = job[3] - row * (job[3] - job[2]) / BASE_HEIGHT
            shown = text(driver, "pointer")
            numbers = shown.split(" (")[0].split(", ")
            check(f"column {column}, row {row}" in shown and len(numbers) == 2
                  and float(numbers[0]) == a and float(numbers[1]) == b,
                  f"pointer: {shown!r}, not pixel ({column}, {row}) at {a}, {b}")

        # One notch of the wheel over the map: the next level, from the server, on screen.
        ActionChains(driver).scroll_from_origin(
            ScrollOrigin.from_element(driver.find_element(By.ID, "map"), 0, 0), 0, -50).perform()
        wait_for_tiles(driver, 1)
        level1 = export_png(export, folder, SAMPLE_VALUES, "1280x960")
        check_map_shows(driver, level1, 1, "wheel to level 1")
        check("z=1" in driver.current_url, f"wheel: the URL has the level ({driver.current_url})")

        # The keyboard pans by Leaflet's 80 pixels a key, once the map has the focus.
        map_el = driver.find_element(By.ID, "map")
        before = check_map_shows(driver, level1, 1, "before the arrow keys")
        ActionChains(driver).click(map_el).perform()
        url = driver.current_url
        map_el.send_keys(Keys.ARROW_RIGHT)
        WebDriverWait(driver, WAIT).until(lambda d: d.current_url != url)
        url = driver.current_url
        map_el.send_keys(Keys.ARROW_DOWN)
        WebDriverWait(driver, WAIT).until(lambda d: d.current_url != url)
        wait_for_tiles(driver, 1)
        after = check_map_shows(driver, level1, 1, "after the arrow keys")
        check(before and after and (after[0] - before[0], after[1] - before[1]) == (-80, -80),
              f"keys: the picture moved from {before} to {after}, not by 80 pixels up and left")

        # A palette with a range: every tile asked for again, coloured as lyapunov-export does.
        Select(driver.find_element(By.ID, "palette")).select_by_value("fire")
        range_input = driver.find_element(By.ID, "range")
        range_input.send_keys("-1:0.5\t")
        WebDriverWait(driver, WAIT).until(lambda d: all(
            "palette=fire" in t["src"] and "range=-1%3A0.5" in t["src"] for t in shown_tiles(d)))
        wait_for_tiles(driver, 1)
        fire = export_png(export, folder, SAMPLE_VALUES, "1280x960",
                          ["--palette", "fire", "--range=-1:0.5"])
        origin = check_map_shows(driver, fire, 1, "palette fire, range -1:0.5")

        check_tiles_requested(driver, "before the reload")

        # A reload restores the view exactly: the URL, the readout and every pixel.
        before = (driver.current_url, text(driver, "level"), text(driver, "view-a"),
                  text(driver, "view-b"))
        driver.refresh()
        wait_for_tiles(driver, 1)
        after = (driver.current_url, text(driver, "level"), text(driver, "view-a"),
                 text(driver, "view-b"))
        check(after == before, f"reload: view {after} is not {before}")
        check(driver.find_element(By.ID, "palette").get_attribute("value") == "fire",
              "reload: the palette restored")
        check(check_map_shows(driver, fire, 1, "after a reload") == origin,
              "reload: the picture at the same place on the screen")

        # Save view: a new job whose rectangle is the view's, that lyapunov runs to its picture.
        expected = view_rectangle(job, 1, origin, map_rect(driver))
        driver.find_element(By.ID, "save-view").click()
        WebDriverWait(driver, WAIT).until(lambda d: "saved as job" in text(d, "saved")
                                          or "not saved" in text(d, "saved"))
        name = driver.find_element(By.ID, "saved").get_attribute("data-name")
        if check(name == "sample-1", f"save view: job sample-1 ({text(driver, 'saved')!r})"):
            saved = read_job(folder, name)
            check(saved[4:] == ["0", "0", "AB", "5.00000000000000E-0001", "60"],
                  f"save view: the job's values, scan at its start ({saved[4:]})")
            pixel = (job[1] - job[0]) / (BASE_WIDTH << 1)
            check(all(abs(float(v) - e) < 0.01 * pixel for v, e in zip(saved[:4], expected)),
                  f"save view: rectangle {saved[:4]} is the view's {expected}")
            check(expected[1] - expected[0] < job[1] - job[0], "save view: a part of the job")
            WebDriverWait(driver, WAIT).until(
                lambda d: d.find_elements(By.CSS_SELECTOR, f'#jobs li[data-name="{name}"]'))

            done = run([lyapunov, name], folder, env=env, stdin=subprocess.DEVNULL)
            check(done.returncode == 0, f"lyapunov {name}: {done.stderr.decode()}")
            check(read_job(folder, name)[5] == "480", f"lyapunov {name}: finished")
            picture = run([export, name, "-o", "saved.png"], folder)
            check(picture.returncode == 0, f"lyapunov-export {name}: {picture.stderr.decode()}")
            values = [*saved[:4], "AB", "0.5", "60"]
            fresh = export_png(export, folder, values, "640x480")
            check(Image.open(os.path.join(folder, "saved.png")).convert("RGB").tobytes()
                  == fresh.tobytes(), f"{name}: lyapunov's picture is its rectangle's")

        # Download: the view at the size typed, as lyapunov-export renders that rectangle.
        for element_id, value in [("width", "320"), ("height", "240")]:
            field = driver.find_element(By.ID, element_id)
            field.clear()
            field.send_keys(value)
        href = driver.find_element(By.ID, "download").get_attribute("href")
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(href).query))
        check(href.startswith(f"{base}/download/sample.png?") and query.get("width") == "320"
              and query.get("height") == "240" and query.get("palette") == "fire",
              f"download: link {href}")
        status, headers, body = fetch(href)
        check(status == 200 and "attachment" in headers.get("Content-Disposition", ""),
              f"download: {status}, {headers.get('Content-Disposition')}")
        values = [query["amin"], query["amax"], query["bmin"], query["bmax"], "AB", "0.5", "60"]
        reference = export_png(export, folder, values, "320x240",
                               ["--palette", "fire", "--range=-1:0.5"])
        check(Image.open(io.BytesIO(body)).convert("RGB").tobytes() == reference.tobytes(),
              "download: the PNG is lyapunov-export's of the view's rectangle")

        # A link typed or pasted into the open page: its view, its centre's digits kept.
        link = "#job=sample&z=2&a=3.1&b=3.6&palette=grey&range=-2:1"
        driver.get(f"{base}/{link}")
        wait_for_tiles(driver, 2)
        grey = export_png(export, folder, SAMPLE_VALUES, "2560x1920",
                          ["--palette", "grey", "--range=-2:1"])
        origin = check_map_shows(driver, grey, 2, "a link to level 2")
        check(urllib.parse.urlsplit(driver.current_url).fragment == link[1:],
              f"link: the URL {driver.current_url} is still the link's")
        if origin:
            mx, my, mw, mh = map_rect(driver)
            amin, amax, bmin, bmax = view_rectangle(job, 2, origin, (mx, my, mw, mh))
            pixel = (job[1] - job[0]) / (BASE_WIDTH << 2)
            check(abs((amin + amax) / 2 - 3.1) <= pixel and abs((bmin + bmax) / 2 - 3.6) <= pixel,
                  f"link: centred on (3.1, 3.6), not on ({(amin + amax) / 2}, {(bmin + bmax) / 2})")

        check_tiles_requested(driver, "at the end")
        errors = console_errors(driver)
        check(errors == [], f"console errors: {errors}")
    except Exception as error:  # a broken step names itself instead of a traceback only
        first_line = (str(error).strip().splitlines() or [""])[0]  # not the driver's stack
        check(False, f"{type(error).__name__}: {first_line}")
    finally:
        if driver:
            driver.quit()
        if server:
            server.terminate()
            server.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)

    if failures:
        print(f"browser_test: {len(failures)} failed")
        return 1
    print("browser_test: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
