// The page in a real browser, as visitors come to it: headless Chromium opens
// build/web/quiet-rain.html from disk and the demo plays on its canvas. The pictures are compared
// pixel for pixel with the capture tool's screenshots of the same moments (the capture tool draws
// with the same rasterizer in virtual time, so a frame of the page may be the one before or
// after: any frame of the scene counts).
//
// The whole run is hidden for 20 s in the guy and must then go on where it was, every later scene
// at the capture's moments shifted by the hidden time. A second run takes keys on another layout,
// ignores a repeat and is stopped by a key during the box dance. A phone with touch only plays,
// stops and plays again by taps. The picture's scale is measured on screenshots at four window
// sizes, the full screen tried, the page's wake-ups and CPU at the question set against a blank
// page's, and the page's own pictures, texts and size checked. The test prints what it measured.
//
//   node PageTest.mjs PAGE.html CAPTURE-TOOL PICTURE-DIR CHROMIUM
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [pagePath, captureTool, pictureDir, chromium] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (process.argv.length !== 6) {
  console.error('usage: node PageTest.mjs PAGE.html CAPTURE-TOOL PICTURE-DIR CHROMIUM');
  process.exit(2);
}

let failures = 0;
let checks = 0;
function check(ok, what) {
  checks += 1;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The capture tool's run types "2" at 1 s; the moments below count from that key.
const CaptureKeySeconds = 1;
const StepSeconds = 0.1;
// When each scene shows, in seconds after the key, with a margin at both ends (the capture
// tool's run puts the guy from 0.1 to 11.6, the box dance to 21.8, the skull to 32.2, the credits
// rain to 42.2, the text to 53.6 and then the end screen).
const Scenes = {
  guy: [0.5, 11.2],
  boxDance: [12.2, 21.4],
  skull: [22.4, 31.8],
  creditsRain: [32.8, 41.8],
  text: [42.8, 53.2],
  end: [54.2, 62.0],
};

// The capture tool's screenshots at every step of the run, distinct frames only, as PNG files.
function CaptureFrames(folder) {
  const moments = [0.5];
  for (let t = CaptureKeySeconds; t < 64; t += StepSeconds) moments.push(Math.round(t * 10) / 10);
  const args = [];
  for (const t of moments) args.push('--screenshot', `${t}:${path.join(folder, `${t.toFixed(1)}.png`)}`);
  execFileSync(captureTool, args, { cwd: pictureDir, stdio: ['ignore', 'ignore', 'inherit'] });
  return moments.map((t) => ({ seconds: t, png: fs.readFileSync(path.join(folder, `${t.toFixed(1)}.png`)) }));
}

// The distinct frames of one scene's span, each as the PNG's bytes.
function FramesOf(frames, [from, to]) {
  const distinct = new Map();
  for (const frame of frames) {
    const after = frame.seconds - CaptureKeySeconds;
    if (after >= from && after <= to) distinct.set(frame.png.toString('base64'), frame.png);
  }
  return [...distinct.values()];
}

// Decodes PNG files to RGBA in a page kept for it, through the browser's own decoder.
async function DecodePngs(decoder, pngs) {
  const decoded = [];
  for (const png of pngs) {
    const base64 = await decoder.evaluate(async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const bytes = context.getImageData(0, 0, image.width, image.height).data;
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
      return btoa(text);
    }, png.toString('base64'));
    decoded.push(Buffer.from(base64, 'base64'));
  }
  return decoded;
}

// The pixels of the frame last shown, as RGBA (the VGA's 640 x 400, before the scale).
async function CanvasPixels(page) {
  const base64 = await page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const bytes = Module.vga.getContext('2d').getImageData(0, 0, 640, 400).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

function Colours(rgba) {
  const colours = new Set();
  for (let i = 0; i < rgba.length; i += 4) colours.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
  return colours;
}

const KeysLine = (page) => page.$eval('#keys', (line) => line.textContent);
const Phase = (page) => page.evaluate(() => Module.phase);

// Waits until `seconds` after the moment `start` (from Date.now()).
async function Until(start, seconds) {
  const wait = start + seconds * 1000 - Date.now();
  if (wait > 0) await sleep(wait);
}

// The canvas at `seconds` after the key is one of the scene's frames, pixel for pixel.
async function ExpectOneOf(page, start, seconds, frames, what) {
  await Until(start, seconds);
  const pixels = await CanvasPixels(page);
  check(frames.some((frame) => frame.equals(pixels)), `${what} matches one of its ${frames.length} frames`);
}

// The canvas at `seconds` after the key shows only colours that the capture tool's frames of the
// scene show, more than one, and none of the frames of `notFrames`.
async function ExpectColoursOf(page, start, seconds, frames, notFrames, what) {
  await Until(start, seconds);
  const pixels = await CanvasPixels(page);
  const allowed = new Set(frames.flatMap((frame) => [...Colours(frame)]));
  const shown = [...Colours(pixels)];
  check(shown.length > 1 && shown.every((colour) => allowed.has(colour)) &&
          !notFrames.some((frame) => frame.equals(pixels)),
        `${what} shows ${shown.length} of the scene's ${allowed.size} colours`);
}

async function OpenPage(browser, requests, viewport = { width: 960, height: 760 }) {
  const page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => check(false, `no error on the page: ${error.message}`));
  await page.setViewport(viewport);
  await page.goto(pathToFileURL(path.resolve(pagePath)).href);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.presentTimes.length > 0);
  return page;
}

// Whether `predicate` holds on the page within `timeout` ms.
async function Becomes(page, predicate, timeout = 2000) {
  try {
    await page.waitForFunction(predicate, { timeout });
    return true;
  } catch {
    return false;
  }
}

// A key as a keyboard of another layout sends it: its name, its place, a repeat or not.
async function SendKey(page, key, code, autoRepeat = false) {
  const devtools = await page.createCDPSession();
  const digit = /^Digit(\d)$/.exec(code);
  const event = { key, code, text: key.length === 1 ? key : '', autoRepeat,
                  windowsVirtualKeyCode: digit ? 48 + Number(digit[1]) : 0 };
  await devtools.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event });
  await devtools.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
  await devtools.detach();
}

// The page's own work and time, from Chromium's metrics.
async function Metrics(page) {
  const devtools = await page.createCDPSession();
  await devtools.send('Performance.enable');
  return async () => {
    const { metrics } = await devtools.send('Performance.getMetrics');
    const value = (name) => metrics.find((entry) => entry.name === name).value;
    return { task: value('TaskDuration'), at: value('Timestamp') };
  };
}

async function CpuPercent(metric, seconds) {
  const before = await metric();
  await sleep(seconds * 1000);
  const after = await metric();
  return (100 * (after.task - before.task)) / (after.at - before.at);
}

// The scene moments, from the key, as they fall on a page that was hidden for `hiddenSeconds`
// from `hiddenAt` on.
function Shifted(seconds, hiddenAt, hiddenSeconds) {
  return seconds > hiddenAt ? seconds + hiddenSeconds : seconds;
}

// The box dance's frames on the page: from its first fast frame to its last, in seconds after the
// key; the frames put in its first 10 s, and the frames a second between `from` and `to`, where
// the test reads no canvas.
function BoxDanceFrames(times, [from, to]) {
  // The guy's frames come 0.5 s apart, the skull's 0.3 s: the box dance runs from its first
  // fast frame until a gap of 0.2 s.
  const first = times.findIndex((t, i) => t > 5 && times[i + 1] - t < 0.03);
  let last = first;
  while (last + 1 < times.length && times[last + 1] - times[last] < 0.2) last += 1;
  const inTen = times.filter((t) => t >= times[first] && t < times[first] + 10).length;
  const perSecond = times.filter((t) => t >= from && t < to).length / (to - from);
  return { from: times[first], to: times[last], inTen, perSecond };
}

// The whole run: the menu, "2", the guy, hidden for 20 s, then the rest of the guy and every later
// scene at the capture's moments shifted by the time hidden, and the end screen.
async function WholeRunHiddenInTheGuy(browser, requests, reference) {
  const page = await OpenPage(browser, requests);
  await sleep(500);
  check(reference.menu[0].equals(await CanvasPixels(page)), 'the menu on the canvas matches the capture tool\'s');
  const start = Date.now();
  await page.keyboard.press('2');
  const keyPageMilliseconds = await page.evaluate(() => performance.now());

  const metric = await Metrics(page);
  await Until(start, 1.5);
  const guyPercent = await CpuPercent(metric, 5);
  console.log(`page CPU while the guy waits, over 5 s: ${guyPercent.toFixed(2)} % of a core`);
  check(guyPercent < 5, 'the page uses less than 5 % of a core while the guy waits');
  await ExpectOneOf(page, start, 7, reference.guy, 'the guy at 7 s');

  // Hidden behind another tab from 7.5 s after the key, for 20 s.
  const hiddenAt = 7.5;
  await Until(start, hiddenAt);
  const other = await browser.newPage();
  await other.bringToFront();
  const hideWall = Date.now();
  const hidePage = await page.evaluate(() => performance.now());
  check((await page.evaluate(() => document.visibilityState)) === 'hidden', 'the page is hidden behind another tab');
  await Until(start, hiddenAt + 20);
  await page.bringToFront();
  const showPage = await page.evaluate(() => performance.now());
  const hiddenSeconds = (Date.now() - hideWall) / 1000;
  await other.close();
  const pageHidden = await page.evaluate(() => Module.hiddenSeconds());
  const putWhileHidden = await page.evaluate((from, to) => Module.frameTimes.filter((t) => t > from && t < to).length,
                                             hidePage + 100, showPage - 100);
  console.log(`hidden for ${hiddenSeconds.toFixed(2)} s (the page counted ${pageHidden.toFixed(2)} s); frames put meanwhile: ${putWhileHidden}`);
  check(Math.abs(pageHidden - hiddenSeconds) < 0.15 && putWhileHidden === 0,
        'the page counts the time hidden and puts no frame meanwhile');

  const at = (seconds) => Shifted(seconds, hiddenAt, hiddenSeconds);
  const shown = (seconds) => `${seconds} s (${at(seconds).toFixed(1)} s after the key)`;
  for (const seconds of [8.6, 10.3, 11.2]) await ExpectOneOf(page, start, at(seconds), reference.guy, `the guy at ${shown(seconds)}`);
  for (const seconds of [12.2, 14, 19, 21.4]) {
    await ExpectColoursOf(page, start, at(seconds), reference.boxDance, reference.guy, `the box dance at ${shown(seconds)}`);
    if (seconds === 14) {
      // The display's refreshes for 3 s, counted by a loop of the test's own.
      await page.evaluate(() => {
        Module.testTicks = [];
        const end = performance.now() + 3000;
        const tick = (time) => {
          Module.testTicks.push(time);
          if (time < end) requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
    }
  }
  for (const seconds of [22.4, 27.3, 31.8]) await ExpectOneOf(page, start, at(seconds), reference.skull, `the skull at ${shown(seconds)}`);
  for (const seconds of [32.8, 39, 41.8]) {
    await ExpectColoursOf(page, start, at(seconds), reference.creditsRain, reference.skull, `the credits rain at ${shown(seconds)}`);
  }
  for (const seconds of [42.8, 48.4, 53.2]) await ExpectOneOf(page, start, at(seconds), reference.text, `the text at ${shown(seconds)}`);
  await ExpectOneOf(page, start, at(54.2), reference.end, `the end screen at ${shown(54.2)}`);
  await page.waitForFunction(() => Module.endStatus !== undefined, { timeout: 20000 });
  const endedAt = (Date.now() - start) / 1000;
  console.log(`the demo ended ${endedAt.toFixed(2)} s after the key, ${(endedAt - hiddenSeconds).toFixed(2)} s of it shown`);
  check((await page.evaluate(() => Module.endStatus)) === 0, 'the demo ended with status 0 after the end screen');
  const pixelsAfterEnd = await CanvasPixels(page);
  check(reference.end.some((frame) => frame.equals(pixelsAfterEnd)), 'the canvas keeps the end screen');
  check(/play again/.test(await KeysLine(page)), 'the line under the canvas offers to play again');

  // The box dance, 70 frames a second, began and ended at the capture's moments shifted by the
  // time hidden; the display's refreshes showed a new frame each.
  const times = (await page.evaluate(() => Module.frameTimes)).map((t) => (t - keyPageMilliseconds) / 1000);
  const dance = BoxDanceFrames(times, [at(14) + 0.3, at(19) - 0.3]);
  console.log(`box dance from ${dance.from.toFixed(2)} s to ${dance.to.toFixed(2)} s after the key (the capture's 11.6 to 21.8 s and ${hiddenSeconds.toFixed(2)} s hidden); ` +
              `${dance.inTen} frames put in its first 10 s (the 70 Hz pace is 700), ${dance.perSecond.toFixed(1)} a second while the test reads no canvas`);
  check(Math.abs(dance.from - at(11.6)) < 0.25 && Math.abs(dance.to - dance.from - 10.2) < 0.25,
        'the box dance starts at the capture\'s moment after the time hidden and lasts as long');
  // Timed on a shared machine, the figures are printed; the checks only hold them to what a
  // page that paces its frames at all keeps under load.
  check(dance.perSecond >= 55, 'the box dance goes at the demo\'s own pace, near 70 frames a second');
  const shownTimes = new Set(await page.evaluate(() => Module.presentTimes));
  const ticks = (await page.evaluate(() => Module.testTicks)) || [];
  const withNew = ticks.filter((t) => shownTimes.has(t)).length;
  console.log(`display refreshes in 3 s of the box dance: ${ticks.length}, ${withNew} of them showed a new frame`);
  check(ticks.length > 100 && withNew >= 0.85 * ticks.length, 'the display\'s refreshes during the box dance show a new frame each');
  await page.close();
}

// Keys from other layouts and repeats: "x" asks the question again, the key marked 2 on a French
// keyboard ("é") plays the demo, a repeated "2" is no key, and a key during the box dance stops
// the pictures on a cleared screen; a key then plays again from the menu.
async function KeysOfEveryLayout(browser, requests, reference) {
  const page = await OpenPage(browser, requests);
  await page.keyboard.press('x');
  await sleep(300);
  check((await Phase(page)) === 'menu' && !reference.menu[0].equals(await CanvasPixels(page)),
        '"x" at the question asks it again');
  const start = Date.now();
  await SendKey(page, '\u00E9', 'Digit2');
  check(await Becomes(page, () => Module.phase === 'pictures'),
        'the key marked 2 on a French keyboard ("\u00E9", Digit2) plays the demo');
  await Until(start, 1.5);
  await SendKey(page, '2', 'Digit2', true);
  await ExpectOneOf(page, start, 3, reference.guy, 'after a repeated "2" the guy still');
  check((await page.evaluate(() => Module.endStatus)) === undefined, 'a repeated "2" does not stop the pictures');
  await Until(start, 16);
  await page.keyboard.press('x');
  await page.waitForFunction(() => Module.endStatus !== undefined, { timeout: 5000 });
  const colours = Colours(await CanvasPixels(page));
  check(colours.size === 1 && colours.has(0), 'a key during the box dance leaves a cleared, black screen');
  check(/play again/.test(await KeysLine(page)), 'the line under the canvas offers to play again');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  await page.waitForFunction(() => Module.presentTimes.length > 0);
  await sleep(300);
  check(reference.menu[0].equals(await CanvasPixels(page)), 'a key then plays again from the menu');
  await page.close();
}

// A phone with touch only, 390 x 844 at three screen pixels a CSS pixel: the line wraps within
// the window; a tap on the question's first row is no answer, a tap on the 2 below the picture
// plays, a tap stops the pictures, a tap plays again, and a tap on the row "(2) No sound." plays.
async function TouchOnAPhone(browser, requests, reference) {
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
  const page = await OpenPage(browser, requests, phone);
  const line = await page.$eval('#bar', (bar) => {
    const box = bar.getBoundingClientRect();
    const parts = [...bar.querySelectorAll('#keys, button')].filter((part) => part.offsetParent !== null)
      .map((part) => part.getBoundingClientRect());
    return { top: box.top, bottom: box.bottom, width: box.width, scrollWidth: bar.scrollWidth,
             clientWidth: bar.clientWidth, inside: parts.every((r) => r.left >= 0 && r.right <= 390 && r.bottom <= 844),
             font: parseFloat(getComputedStyle(bar).fontSize) };
  });
  console.log(`on the phone the line is ${line.font} px, ${(line.bottom - line.top).toFixed(0)} px high`);
  check(line.scrollWidth <= line.clientWidth && line.inside && line.bottom <= 844,
        'on the phone the line and its buttons wrap within the window');
  const rowAt = async (row) => page.$eval('#screen', (canvas, r) => {
    const rect = canvas.getBoundingClientRect();
    return { x: rect.left + rect.width * 0.2, y: rect.top + rect.height * (r - 0.5) / 25 };
  }, row);
  const first = await rowAt(1);
  await page.touchscreen.tap(first.x, first.y);
  await sleep(300);
  check((await Phase(page)) === 'menu' && reference.menu[0].equals(await CanvasPixels(page)),
        'a tap on "Enter your choise:" is no answer');
  const start = Date.now();
  await page.tap('#choices button[data-key="2"]');
  check(await Becomes(page, () => Module.phase === 'pictures') && /tap stops the pictures/.test(await KeysLine(page)),
        'a tap on 2 plays the demo, and the line says a tap stops it');
  await ExpectOneOf(page, start, 2, reference.guy, 'the guy on the phone');
  const middle = await rowAt(12);
  await page.touchscreen.tap(middle.x, middle.y);
  check(await Becomes(page, () => Module.endStatus === 0) && /tap to play again/.test(await KeysLine(page)),
        'a tap stops the pictures, and the line offers a tap to play again');
  await Promise.all([page.waitForNavigation(), page.touchscreen.tap(middle.x, middle.y)]);
  check(await Becomes(page, () => typeof Module !== 'undefined' && Module.presentTimes.length > 0 && Module.phase === 'menu', 5000),
        'a tap plays again from the menu');
  const third = await rowAt(3);
  await page.touchscreen.tap(third.x, third.y);
  check(await Becomes(page, () => Module.phase === 'pictures'), 'a tap on "(2) No sound." plays the demo');
  await page.close();
}

// The screen pixels of a screenshot, as RGBA, and its width.
async function Screenshot(decoder, page) {
  const png = await page.screenshot({ encoding: 'binary' });
  const [rgba] = await DecodePngs(decoder, [Buffer.from(png)]);
  const { width } = await page.evaluate(() => ({ width: Math.round(innerWidth * devicePixelRatio) }));
  return { rgba, width };
}

// One line of grey levels (red channel) through a screenshot, along x or y.
function Levels(shot, x0, y0, count, alongX) {
  const levels = [];
  for (let i = 0; i < count; ++i) {
    const x = alongX ? x0 + i : x0;
    const y = alongX ? y0 : y0 + i;
    levels.push(shot.rgba[(y * shot.width + x) * 4]);
  }
  return levels;
}

// How a line of alternating VGA pixels came out: the lengths of its pure runs (black or white),
// the longest stretch of blended screen pixels between two runs and the worst blend (50 % is a
// pixel halfway between the two).
function Edges(levels) {
  const pure = (v) => v <= 3 || v >= 252;
  const runs = [];
  let blendStretch = 0;
  let longestBlend = 0;
  let worst = 0;
  for (let i = 0; i < levels.length; ++i) {
    const v = levels[i];
    if (pure(v)) {
      const white = v >= 252;
      if (runs.length && runs[runs.length - 1].white === white && blendStretch === 0) runs[runs.length - 1].length += 1;
      else runs.push({ white, length: 1 });
      blendStretch = 0;
    } else {
      blendStretch += 1;
      longestBlend = Math.max(longestBlend, blendStretch);
      worst = Math.max(worst, Math.min(v, 255 - v) / 255);
    }
  }
  return { runs: runs.map((run) => run.length), longestBlend, worstPercent: Math.round(worst * 100) };
}

// The picture's scale at the window sizes of visitors: a pattern is put on the canvas, of
// alternating VGA columns (the top quarter), bands of four columns (the next quarter) and bands of
// four rows (the bottom half), and a screenshot says how wide each VGA column came out and how
// far the edges between columns and between rows blend.
async function ScaleAtEveryWindow(browser, requests, decoder) {
  const page = await OpenPage(browser, requests);
  const lines = [];
  const windows = [
    { width: 800, height: 600, deviceScaleFactor: 1, whole: true },
    { width: 1920, height: 1080, deviceScaleFactor: 1, whole: true },
    { width: 3840, height: 2160, deviceScaleFactor: 1, whole: true },
    { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true, whole: false },
  ];
  for (const window of windows) {
    await page.setViewport(window);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.presentTimes.length > 0);
    await sleep(300);
    await page.evaluate(() => {
      const pattern = new Uint8Array(640 * 400 * 4);
      for (let y = 0; y < 400; ++y) {
        for (let x = 0; x < 640; ++x) {
          const white = y < 100 ? x % 2 === 0 : y < 200 ? x % 8 < 4 : y % 8 < 4;
          pattern.fill(white ? 255 : 0, (y * 640 + x) * 4, (y * 640 + x) * 4 + 3);
          pattern[(y * 640 + x) * 4 + 3] = 255;
        }
      }
      Module.putPixels(pattern);
    });
    await sleep(200);
    const scale = await page.evaluate(() => Module.scale);
    const line = await page.$eval('#bar', (bar) => ({
      font: parseFloat(getComputedStyle(bar).fontSize), bottom: bar.getBoundingClientRect().bottom,
      fits: bar.scrollWidth <= bar.clientWidth && bar.getBoundingClientRect().bottom <= innerHeight }));
    lines.push({ picture: scale.width / scale.ratio, ...line });
    const shot = await Screenshot(decoder, page);
    const columns = Edges(Levels(shot, scale.left, scale.top + Math.floor(scale.height / 8), scale.width, true));
    const bands = Edges(Levels(shot, scale.left, scale.top + Math.floor(scale.height * 3 / 8), scale.width, true));
    const rows = Edges(Levels(shot, scale.left + Math.floor(scale.width / 2), scale.top + Math.ceil(scale.height / 2) + 2,
                              Math.floor(scale.height / 2) - 4, false));
    const name = `${window.width} x ${window.height}` + (window.deviceScaleFactor > 1 ? ` at ${window.deviceScaleFactor}x` : '');
    const widths = [...new Set(columns.runs)].sort((a, b) => a - b);
    console.log(`${name}: the picture ${scale.width} x ${scale.height} screen pixels at (${scale.left}, ${scale.top}), ` +
                `drawn ${scale.drawWidth} x ${scale.drawHeight}; one-pixel VGA columns ${widths.join(' or ')} pixels wide (${columns.runs.length} runs); ` +
                `edges between columns blended over at most ${bands.longestBlend} pixel(s), worst ${bands.worstPercent} %; ` +
                `between rows over at most ${rows.longestBlend} row(s), worst ${rows.worstPercent} %`);
    check(Math.abs(scale.width * 3 / 4 - scale.height) <= 0.5, `${name}: the picture is 4:3`);
    // Bilinear smoothing by less than twice blends an edge over one screen row, or two where two
    // samples fall between the same two pixels.
    check(rows.longestBlend <= 2 && rows.runs.length >= 48,
          `${name}: each edge between VGA rows blends over at most two screen rows`);
    if (window.whole) {
      const factor = scale.width / 640;
      check(Number.isInteger(factor) && columns.runs.length === 640 && widths.length === 1 && widths[0] === factor &&
              columns.longestBlend === 0 && bands.longestBlend === 0 &&
              shot.rgba[(Math.floor(scale.height / 8 + scale.top) * shot.width + scale.left - 1) * 4] === 0,
            `${name}: every VGA column is ${factor} screen pixels wide, sharp, from the picture's first pixel`);
    } else {
      check(scale.width === window.width * window.deviceScaleFactor && bands.longestBlend <= 2,
            `${name}: the picture fills the width, each edge between columns blended over at most two pixels`);
    }
  }

  // The line below the picture fits in every window and grows with the picture.
  console.log(`the line's font: ${lines.map((line) => `${line.font.toFixed(1)} px under a picture ${line.picture.toFixed(0)} px wide`).join(', ')}`);
  const desktop = lines.slice(0, 3);
  check(lines.every((line) => line.fits) && desktop.every((line, i) => i === 0 || line.font > desktop[i - 1].font),
        'the line below the picture fits in every window and grows with the picture');

  // The full screen shows the picture alone, by the button or F11, which is no key for the demo.
  await page.setViewport({ width: 1920, height: 1080 });
  await page.reload();
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.presentTimes.length > 0);
  await page.keyboard.press('F11');
  await Becomes(page, () => document.fullscreenElement !== null);
  await sleep(300);
  const full = await page.evaluate(() => ({ id: document.fullscreenElement && document.fullscreenElement.id, scale: Module.scale, keys: Module.pageKeys.length,
                                            phase: Module.phase }));
  check(full.id === 'stage' && full.scale.width === 1280 && full.scale.top === 60 && full.keys === 0 && full.phase === 'menu',
        `F11 shows the picture alone, ${full.scale.width} x ${full.scale.height}, and is no key for the demo`);
  await page.keyboard.press('F11');
  const left = await Becomes(page, () => document.fullscreenElement === null);
  await page.click('#fullscreen');
  check(left && await Becomes(page, () => document.fullscreenElement !== null && document.fullscreenElement.id === 'stage') &&
          (await Phase(page)) === 'menu',
        'F11 again leaves the full screen, and the button shows the picture alone too');
  await page.close();
}

// At the question the page waits for a key: its timers and display refreshes that run script
// (counted by wrapping them before the page loads) stay at a few a second, and its CPU within
// 1 % of a core of a blank page's.
async function IdleAtTheQuestion(browser, requests) {
  const page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  await page.evaluateOnNewDocument(() => {
    window.testWakeUps = 0;
    for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
      const original = window[name];
      window[name] = function (callback, ...rest) {
        return original.call(window, function (...args) {
          window.testWakeUps += 1;
          return callback.apply(this, args);
        }, ...rest);
      };
    }
  });
  await page.setViewport({ width: 960, height: 760 });
  await page.goto(pathToFileURL(path.resolve(pagePath)).href);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.presentTimes.length > 0);
  await sleep(1000);
  const metric = await Metrics(page);
  const wakeUpsBefore = await page.evaluate(() => window.testWakeUps);
  const pagePercent = await CpuPercent(metric, 5);
  const wakeUps = ((await page.evaluate(() => window.testWakeUps)) - wakeUpsBefore) / 5;
  const blank = await browser.newPage();
  await blank.setViewport({ width: 960, height: 760 });
  await blank.goto('data:text/html,<body style="background:%23000"></body>');
  await sleep(1000);
  const blankPercent = await CpuPercent(await Metrics(blank), 5);
  console.log(`at the question: ${wakeUps.toFixed(1)} wake-ups a second, CPU ${pagePercent.toFixed(2)} % of a core (a blank page ${blankPercent.toFixed(2)} %)`);
  check(wakeUps <= 5, 'at the question the page wakes at most 5 times a second');
  check(pagePercent - blankPercent <= 1, 'at the question the page\'s CPU is within 1 % of a core of a blank page\'s');
  await blank.close();
  await page.close();
}

// The page's own pictures are drawn from the demo's: the favicon is the skull with its eyes lit,
// cell for cell, and the preview the title card; it has a description, a text without JavaScript
// and a name for the canvas, and stays one file under 400 KB.
async function PageAroundTheDemo(browser, requests, decoder, reference) {
  const bytes = fs.statSync(pagePath).size;
  console.log(`the page is ${bytes} bytes (${(bytes / 1024).toFixed(0)} KiB)`);
  check(bytes < 400000, 'the page is one file under 400 KB');
  const page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  await page.setJavaScriptEnabled(false);
  await page.goto(pathToFileURL(path.resolve(pagePath)).href);
  const head = await page.evaluate(() => ({
    icon: document.querySelector('link[rel=icon]').href,
    preview: document.querySelector('meta[property="og:image"]').content,
    description: document.querySelector('meta[name=description]').content,
    noscript: document.querySelector('noscript p') ? document.querySelector('noscript p').getBoundingClientRect().height : 0,
    noscriptText: document.querySelector('noscript').textContent,
    label: document.getElementById('screen').getAttribute('aria-label'),
    role: document.getElementById('screen').getAttribute('role'),
  }));
  await page.close();
  check(head.noscript > 0 && /JavaScript/.test(head.noscriptText), 'without JavaScript the page says what it needs');
  check(head.description.length > 40 && head.label.length > 20 && head.role === 'img',
        'the page has a description and the canvas a name of its own');
  const [icon, preview] = await DecodePngs(decoder, [head.icon, head.preview].map((url) => Buffer.from(url.split(',')[1], 'base64')));
  // A cell of a picture file as the capture's frame shows it: cell (column, row) from 1, 8 x 8.
  const cellOf = (frame, column, row) => frame.readUInt32BE((((row - 1) * 8 + 4) * 640 + (column - 1) * 8 + 4) * 4) >>> 8;
  const matches = (image, width, frames, column0, row0, columns, rows, cellWidth, cellHeight) => frames.some((frame) => {
    for (let row = 0; row < rows; ++row) {
      for (let column = 0; column < columns; ++column) {
        const at = ((row * cellHeight + cellHeight / 2) * width + column * cellWidth + Math.floor(cellWidth / 2)) * 4;
        if ((image.readUInt32BE(at) >>> 8) !== cellOf(frame, column0 + column, row0 + row)) return false;
      }
    }
    return true;
  });
  check(icon.length === 275 * 276 * 4 && matches(icon, 275, reference.skull, 13, 3, 55, 46, 5, 6),
        'the favicon is the skull of the demo\'s own pictures, cell for cell');
  check(preview.length === 800 * 600 * 4 && matches(preview, 800, reference.text, 1, 1, 80, 50, 10, 12),
        'the preview image is the title card, cell for cell, at 800 x 600');
}

async function Main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quiet-rain-page-'));
  const frames = CaptureFrames(work);
  const profile = path.join(work, 'profile');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  try {
    const pngsOf = (span) => FramesOf(frames, span);
    const menuPng = frames.find((frame) => frame.seconds === 0.5).png;
    const spans = Object.entries(Scenes);
    const decoder = await browser.newPage();
    const decoded = await DecodePngs(decoder, [menuPng, ...spans.flatMap(([, span]) => pngsOf(span).slice(0, 40))]);
    const reference = { menu: [decoded[0]] };
    let at = 1;
    for (const [name, span] of spans) {
      const count = Math.min(pngsOf(span).length, 40);
      reference[name] = decoded.slice(at, at + count);
      at += count;
    }

    const requests = [];
    await WholeRunHiddenInTheGuy(browser, requests, reference);
    await KeysOfEveryLayout(browser, requests, reference);
    await TouchOnAPhone(browser, requests, reference);
    await ScaleAtEveryWindow(browser, requests, decoder);
    await IdleAtTheQuestion(browser, requests);
    await PageAroundTheDemo(browser, requests, decoder, reference);

    const outside = requests.filter((url) => !url.startsWith('file:') && !url.startsWith('data:'));
    check(requests.length > 0 && outside.length === 0,
          `the page made no network request (${requests.length} requests, all file: or data:)${outside.length ? ': ' + outside.join(' ') : ''}`);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`${checks - failures} passed, ${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

await Main();
