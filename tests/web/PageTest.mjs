// The page in a real browser: headless Chromium opens build/web/quiet-rain.html from disk and
// the demo plays on its canvas. The pictures are compared pixel for pixel with the capture tool's
// screenshots of the same moments (the capture tool draws with the same rasterizer in virtual
// time, so a frame of the page may be the one before or after: any frame of the scene counts). A
// second run stops the pictures with a key during the box dance. The test prints the frames that
// reached the canvas in 10 s of the box dance and the page's CPU while the guy waits.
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

// Decodes PNG files to RGBA in a page of their own, through the browser's own decoder.
async function DecodePngs(browser, pngs) {
  const decoder = await browser.newPage();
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
  await decoder.close();
  return decoded;
}

// The canvas's pixels as RGBA.
async function CanvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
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

// Waits until `seconds` after the moment `start` (from Date.now()).
async function Until(start, seconds) {
  const wait = start + seconds * 1000 - Date.now();
  if (wait > 0) await sleep(wait);
}

// The canvas at `seconds` after the key is one of the scene's frames, pixel for pixel.
async function ExpectOneOf(page, start, seconds, frames, what) {
  await Until(start, seconds);
  const pixels = await CanvasPixels(page);
  check(frames.some((frame) => frame.equals(pixels)), `${what} at ${seconds} s matches one of its ${frames.length} frames`);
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
        `${what} at ${seconds} s shows ${shown.length} of the scene's ${allowed.size} colours`);
}

async function OpenPage(browser, requests) {
  const page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => check(false, `no error on the page: ${error.message}`));
  await page.setViewport({ width: 960, height: 760 });
  await page.goto(pathToFileURL(path.resolve(pagePath)).href);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.frameTimes.length > 0);
  return page;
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
    const decoded = await DecodePngs(browser, [menuPng, ...spans.flatMap(([, span]) => pngsOf(span).slice(0, 40))]);
    const reference = { menu: [decoded[0]] };
    let at = 1;
    for (const [name, span] of spans) {
      const count = Math.min(pngsOf(span).length, 40);
      reference[name] = decoded.slice(at, at + count);
      at += count;
    }

    // The whole run: the menu, "2", the six scenes and the end screen.
    const requests = [];
    const page = await OpenPage(browser, requests);
    await sleep(500);
    check(reference.menu[0].equals(await CanvasPixels(page)), 'the menu on the canvas matches the capture tool\'s');
    const start = Date.now();
    await page.keyboard.press('2');
    const keyPageMilliseconds = await page.evaluate(() => performance.now());

    // The page's own work while the guy waits between its frames, from Chromium's metrics.
    const devtools = await page.createCDPSession();
    await devtools.send('Performance.enable');
    const metric = async () => {
      const { metrics } = await devtools.send('Performance.getMetrics');
      const value = (name) => metrics.find((entry) => entry.name === name).value;
      return { task: value('TaskDuration'), script: value('ScriptDuration'), at: value('Timestamp') };
    };
    await Until(start, 1.5);
    const before = await metric();
    await Until(start, 6.5);
    const after = await metric();
    const wall = after.at - before.at;
    const taskPercent = (100 * (after.task - before.task)) / wall;
    const scriptPercent = (100 * (after.script - before.script)) / wall;
    console.log(`page CPU while the guy waits, over ${wall.toFixed(1)} s: tasks ${taskPercent.toFixed(2)} % of a core, script ${scriptPercent.toFixed(2)} %`);
    check(taskPercent < 5, 'the page uses less than 5 % of a core while the guy waits');

    for (const seconds of [7, 8.6, 10.3]) await ExpectOneOf(page, start, seconds, reference.guy, 'the guy');
    for (const seconds of [14, 19]) await ExpectColoursOf(page, start, seconds, reference.boxDance, reference.guy, 'the box dance');
    for (const seconds of [24, 27.3, 30.6]) await ExpectOneOf(page, start, seconds, reference.skull, 'the skull');
    for (const seconds of [35, 39]) await ExpectColoursOf(page, start, seconds, reference.creditsRain, reference.skull, 'the credits rain');
    for (const seconds of [45, 48.4, 51.7]) await ExpectOneOf(page, start, seconds, reference.text, 'the text');
    await ExpectOneOf(page, start, 57, reference.end, 'the end screen');
    await page.waitForFunction(() => Module.endStatus !== undefined, { timeout: 20000 });
    check((await page.evaluate(() => Module.endStatus)) === 0, 'the demo ended with status 0 after the end screen');
    const pixelsAfterEnd = await CanvasPixels(page);
    check(reference.end.some((frame) => frame.equals(pixelsAfterEnd)), 'the canvas keeps the end screen');
    check(/play again/.test(await KeysLine(page)), 'the line under the canvas offers to play again');

    // Frames that reached the canvas in 10 s of the box dance, from its first fast frame.
    const times = (await page.evaluate(() => Module.frameTimes)).map((t) => (t - keyPageMilliseconds) / 1000);
    const first = times.findIndex((t, i) => t > Scenes.guy[1] && times[i + 1] - t < 0.03);
    const inWindow = times.filter((t) => t >= times[first] && t < times[first] + 10).length;
    console.log(`box dance: ${inWindow} frames reached the canvas in 10 s (the 70 Hz pace is 700)`);
    check(first >= 0 && inWindow > 100, 'the box dance animates on the canvas');
    await page.close();

    // A key during the box dance ends the program: the screen cleared, the offer to play again.
    // Before it, the window takes other shapes: the canvas stays a centred 4:3 box of sharp pixels.
    const stopped = await OpenPage(browser, requests);
    for (const [width, height] of [[1200, 600], [500, 900]]) {
      await stopped.setViewport({ width, height });
      const box = await stopped.$eval('#screen', (canvas) => {
        const rect = canvas.getBoundingClientRect();
        return { width: rect.width, height: rect.height, left: rect.left, rendering: getComputedStyle(canvas).imageRendering };
      });
      check(Math.abs(box.width / box.height - 4 / 3) < 0.01 && box.width <= width + 0.5 && box.height < height &&
              Math.abs(box.left - (width - box.width) / 2) < 1 && box.rendering === 'pixelated',
            `in a window of ${width} x ${height} the canvas is a centred 4:3 box of ${box.width.toFixed(0)} x ${box.height.toFixed(0)}, ${box.rendering}`);
    }
    const stopStart = Date.now();
    await stopped.keyboard.press('2');
    await Until(stopStart, 16);
    await stopped.keyboard.press('x');
    await stopped.waitForFunction(() => Module.endStatus !== undefined, { timeout: 5000 });
    check(Colours(await CanvasPixels(stopped)).size === 1 &&
            Colours(await CanvasPixels(stopped)).has(0),
          'a key during the box dance leaves a cleared, black screen');
    check(/play again/.test(await KeysLine(stopped)), 'the line under the canvas offers to play again');
    await Promise.all([stopped.waitForNavigation(), stopped.keyboard.press('Enter')]);
    await stopped.waitForFunction(() => Module.frameTimes.length > 0);
    await sleep(300);
    check(reference.menu[0].equals(await CanvasPixels(stopped)), 'a key then plays again from the menu');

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
