// Shared set-up of the browser end-to-end tests: the page served in-process, headless Chromium,
// a page per test with its console collected, and readers of the controller's state and pixels.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../web/serve.mjs';

export const ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run',
];
export const SHOTS = process.env.VELMO_SHOTS || path.join(process.env.TMPDIR || '/tmp', 'velmo-e2e');

export async function openBrowser() {
  const { server, url } = await serve(0);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
  fs.mkdirSync(SHOTS, { recursive: true });
  return {
    url,
    browser,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// A fresh context (own local storage) and page. `init` runs before the page's scripts;
// `prepare` gets the context first (routes).
export async function openPage(env, query = '', { viewport = { width: 960, height: 540 }, scale = 1, init, storage, prepare } = {}) {
  const context = await env.browser.newContext({ viewport, deviceScaleFactor: scale });
  if (prepare) await prepare(context);
  if (storage !== undefined) {
    await context.addInitScript((text) => {
      if (!sessionStorage.getItem('seeded')) {
        localStorage.setItem('velmo.look', text);
        sessionStorage.setItem('seeded', '1');
      }
    }, storage);
  }
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push({ text: m.text(), url: m.location().url }); });
  page.on('pageerror', (e) => errors.push({ text: `pageerror ${e.message}`, url: '' }));
  await page.goto(`${env.url}index.html${query}`);
  await waitFrames(page, 3);
  return { page, context, errors };
}

export async function waitFrames(page, n = 2) {
  await page.evaluate((count) => new Promise((resolve) => {
    const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : resolve());
    next(count);
  }), n);
}

// Reads the controller's live state; `fn` receives its module.
export function state(page, fn, arg) {
  return page.evaluate(async ({ src, arg }) => {
    const m = await import('/src/main.js');
    return (0, eval)(`(${src})`)(m, arg);
  }, { src: fn.toString(), arg });
}

// Polls `fn` over the controller's state until it gives a truthy value or the time is up; gives
// the last value. Scene time runs slower than real time when frames are slow, so tests wait for
// states rather than for fixed times.
export async function until(page, fn, { arg, timeout = 40000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await state(page, fn, arg);
    if (v || Date.now() > end) return v;
    await page.waitForTimeout(50);
  }
}

// RGBA bytes of the drawing surface at page pixel (x, y).
export function pixel(page, x, y) {
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('c');
    const r = c.width / innerWidth;
    return [...c.getContext('2d').getImageData(Math.floor(x * r), Math.floor(y * r), 1, 1).data];
  }, [x, y]);
}

// How many pixels of a page-pixel box are drawn (alpha above 128).
export function inkIn(page, box) {
  return page.evaluate(({ x, y, w, h }) => {
    const c = document.getElementById('c');
    const r = c.width / innerWidth;
    const x0 = Math.max(0, Math.floor(x * r)), y0 = Math.max(0, Math.floor(y * r));
    const w0 = Math.min(c.width - x0, Math.ceil(w * r)), h0 = Math.min(c.height - y0, Math.ceil(h * r));
    if (w0 <= 0 || h0 <= 0) return 0;
    const d = c.getContext('2d').getImageData(x0, y0, w0, h0).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 128) n++;
    return n;
  }, box);
}

export async function shot(page, name) {
  const file = path.join(SHOTS, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}
