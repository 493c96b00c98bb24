// The page of lyapunov-serve: the list of jobs and an explorer of one job's picture at every
// level the server can cut into tiles. Plain script, no build step: Leaflet is the only library.
'use strict';

// The picture at level z is 640·2^z × 480·2^z pixels, cut into 256 × 256 tiles from the top left.
const BASE_WIDTH = 640;
const BASE_HEIGHT = 480;
const TILE_SIZE = 256;
const DEFAULT_BACKGROUND = '000000';
const MAP_MAX_WIDTH = 960;

// Map coordinates are level-0 pixels: lng is the column, lat minus the row. With L.CRS.Simple
// Leaflet's own pixel grid at zoom z is then the picture's at level z, and Leaflet's tile
// (x, y) at zoom z is the server's tile /tiles/NAME/z/x/y.png.
const PICTURE = L.latLngBounds([-BASE_HEIGHT, 0], [0, BASE_WIDTH]);

const page = {
  jobs: [],
  palettes: [],
  job: null,
  map: null,
  layer: null,
  // The centre as the URL gave it: kept while the map stays there, so that writing the view
  // back into the URL does not change its digits by a rounding of the way to the map and back.
  restored: null,
};

const $ = (id) => document.getElementById(id);

function say(text) {
  $('message').textContent = text;
}

// ---- Geometry: level-0 pixel positions <-> the parameter plane ----

function aAt(job, x) {
  return job.amin_value + (x * (job.amax_value - job.amin_value)) / BASE_WIDTH;
}

function bAt(job, y) {
  return job.bmax_value - (y * (job.bmax_value - job.bmin_value)) / BASE_HEIGHT;
}

function xOf(job, a) {
  return ((a - job.amin_value) * BASE_WIDTH) / (job.amax_value - job.amin_value);
}

function yOf(job, b) {
  return ((job.bmax_value - b) * BASE_HEIGHT) / (job.bmax_value - job.bmin_value);
}

// The (a, b) of pixel (X, Y) at level z, the way the server computes that pixel.
function pixelPoint(job, z, column, row) {
  const width = BASE_WIDTH * 2 ** z;
  const height = BASE_HEIGHT * 2 ** z;
  return {
    a: job.amin_value + (column * (job.amax_value - job.amin_value)) / width,
    b: job.bmax_value - (row * (job.bmax_value - job.bmin_value)) / height,
  };
}

// What of the picture the map shows, clipped to the picture, in (a, b).
function visibleRectangle() {
  const job = page.job;
  const bounds = page.map.getBounds();
  const left = Math.max(0, bounds.getWest());
  const right = Math.min(BASE_WIDTH, bounds.getEast());
  const top = Math.max(0, -bounds.getNorth());
  const bottom = Math.min(BASE_HEIGHT, -bounds.getSouth());
  return {
    amin: aAt(job, left),
    amax: aAt(job, right),
    bmin: bAt(job, bottom),
    bmax: bAt(job, top),
  };
}

// The server reads these as the dialogue reads numbers; 17 significant digits give every
// double back exactly.
function decimal(value) {
  return value.toPrecision(17);
}

// ---- The colour options ----

function colourOptions() {
  const palette = $('palette').value || 'classic';
  const options = { palette };
  // The classic palette is the program's own rule: it takes no range and no equalisation.
  if (palette !== 'classic') {
    if ($('equalize').checked) {
      options.equalize = '1';
    } else if (parsedRange() && $('range').value.trim() !== '') {
      options.range = $('range').value.replace(/\s+/g, '');
    }
  }
  const background = $('background').value.replace('#', '').toLowerCase();
  if (background !== DEFAULT_BACKGROUND) options.background = background;
  return options;
}

// The range as "LO:HI" with LO below HI, or null; an empty field is a valid "no range".
function parsedRange() {
  const text = $('range').value.trim();
  if (text === '') return { empty: true };
  const parts = text.split(':');
  if (parts.length !== 2 || parts.some((p) => p.trim() === '')) return null;
  const lo = Number(parts[0]);
  const hi = Number(parts[1]);
  if (!Number.isFinite(lo) || !Number.isFinite(hi) || !(lo < hi)) return null;
  return { lo, hi };
}

// Range and equalisation exclude each other, and the classic palette takes neither.
function updateColourControls() {
  const classic = $('palette').value === 'classic';
  $('equalize').disabled = classic;
  $('range').disabled = classic || $('equalize').checked;
  $('range').setCustomValidity(parsedRange() ? '' : 'LO:HI with LO below HI');
}

function colourQuery() {
  return new URLSearchParams(colourOptions()).toString();
}

function tileUrl(coords) {
  const job = page.job;
  return `/tiles/${encodeURIComponent(job.name)}/${coords.z}/${coords.x}/${coords.y}.png` +
         `?v=${encodeURIComponent(job.version)}&${colourQuery()}`;
}

// ---- The tile layer ----

// Tiles on the right and bottom edges are smaller than 256 × 256. A TileLayer would stretch
// them to the full size; this layer shows each image at its own size instead.
const PictureLayer = L.GridLayer.extend({
  createTile(coords, done) {
    const tile = document.createElement('img');
    tile.alt = '';
    tile.addEventListener('load', () => {
      // Leaflet has set the tile to 256 × 256 by now (it sizes tiles after createTile).
      tile.style.width = `${tile.naturalWidth}px`;
      tile.style.height = `${tile.naturalHeight}px`;
      done(null, tile);
    });
    // A busy server answers 503 with Retry-After: 1, so a failed tile is asked for once more.
    let retried = false;
    tile.addEventListener('error', () => {
      if (retried) {
        done(new Error(`tile ${tile.src} did not load`), tile);
        return;
      }
      retried = true;
      setTimeout(() => { tile.src = url; }, 1000);
    });
    const url = tileUrl(coords);
    tile.src = url;
    return tile;
  },
});

// ---- The URL hash: the view, restorable and shareable ----

function readHash() {
  const params = new URLSearchParams(location.hash.replace(/^#/, ''));
  const view = {};
  for (const key of ['job', 'z', 'a', 'b', 'palette', 'range', 'equalize', 'background']) {
    if (params.has(key)) view[key] = params.get(key);
  }
  return view;
}

function writeHash() {
  const job = page.job;
  const map = page.map;
  const centre = map.getCenter();
  const params = new URLSearchParams({ job: job.name, z: String(map.getZoom()) });
  const restored = page.restored;
  if (restored && restored.lat === centre.lat && restored.lng === centre.lng) {
    params.set('a', restored.a);
    params.set('b', restored.b);
  } else {
    page.restored = null;
    // String() writes the shortest digits that read back as the same double.
    params.set('a', String(aAt(job, centre.lng)));
    params.set('b', String(bAt(job, -centre.lat)));
  }
  for (const [key, value] of Object.entries(colourOptions())) params.set(key, value);
  // ':' needs no escape in a fragment, and "range=-1:0.5" reads better in a shared link.
  const hash = `#${params.toString().replace(/%3A/gi, ':')}`;
  // replaceState: a view is not a page of the history, and Back should leave the page. It
  // fires no hashchange either, which is left to links typed or pasted.
  if (hash !== location.hash) history.replaceState(null, '', hash);
}

function applyColourHash(view) {
  const palettes = page.palettes;
  $('palette').value = palettes.includes(view.palette) ? view.palette : 'classic';
  $('range').value = view.range || '';
  $('equalize').checked = view.equalize === '1';
  const background = /^[0-9a-fA-F]{6}$/.test(view.background || '') ? view.background
                                                                       : DEFAULT_BACKGROUND;
  $('background').value = `#${background.toLowerCase()}`;
  updateColourControls();
}

// ---- The explorer ----

function clampLevel(job, text) {
  const z = Number.parseInt(text, 10);
  if (!Number.isFinite(z)) return 0;
  return Math.min(Math.max(z, 0), job.max_level);
}

// The map in whole pixels, 4:3 like the picture (so that a saved view keeps its shape): a
// fractional size would put the tiles between device pixels and blur them.
function fitMap() {
  const element = $('map');
  const room = Math.min(MAP_MAX_WIDTH, element.parentElement.clientWidth);
  const width = room - (room % 4);
  element.style.width = `${width}px`;
  element.style.height = `${(width / 4) * 3}px`;
}

function openJob(job, view) {
  page.job = job;
  if (page.map) page.map.remove();
  $('explorer').hidden = false;
  fitMap();
  $('job-title').textContent = job.name;
  for (const item of document.querySelectorAll('#jobs li')) {
    item.classList.toggle('chosen', item.dataset.name === job.name);
  }
  $('level-note').textContent =
      `Levels 0 to ${job.max_level}: beyond level ${job.max_level} the single-precision ` +
      'rates stop resolving columns (neighbouring columns would get the same rate), so the map ' +
      'zooms no further.';

  const map = L.map('map', {
    crs: L.CRS.Simple,
    minZoom: 0,
    maxZoom: job.max_level,
    maxBounds: PICTURE,
    attributionControl: false,
    zoomSnap: 1,
  });
  page.map = map;

  const layer = new PictureLayer({
    tileSize: TILE_SIZE,
    bounds: PICTURE, // no tile is asked for outside the picture
    minZoom: 0,
    maxZoom: job.max_level,
    noWrap: true,
    updateWhenZooming: false,
  });
  // Lets a script or a test wait until the view on screen is complete.
  layer.on('loading', () => { document.body.dataset.tiles = 'loading'; });
  layer.on('load', () => { document.body.dataset.tiles = 'loaded'; });
  // Leaflet counts a failed tile as loaded and leaves a hole: say so instead of nothing.
  layer.on('tileerror', () => say('Some tiles did not load; the server may be busy or gone.'));
  layer.addTo(map);
  page.layer = layer;

  const z = clampLevel(job, view.z);
  const a = Number(view.a);
  const b = Number(view.b);
  if (view.a !== undefined && view.b !== undefined && Number.isFinite(a) && Number.isFinite(b)) {
    const centre = L.latLng(-yOf(job, b), xOf(job, a));
    page.restored = { lat: centre.lat, lng: centre.lng, a: view.a, b: view.b };
    map.setView(centre, z, { animate: false });
  } else {
    page.restored = null;
    map.setView(PICTURE.getCenter(), z, { animate: false });
  }

  map.on('move zoomend', showView);
  map.on('moveend', () => {
    showView();
    writeHash();
  });
  map.on('mousemove', (event) => showPointer(event.latlng));
  map.on('mouseout', () => { $('pointer').textContent = '–'; });
  showView();
  writeHash();
  $('saved').textContent = '';
}

function showView() {
  const map = page.map;
  const z = map.getZoom();
  const r = visibleRectangle();
  $('level').textContent = `${z} of 0..${page.job.max_level} ` +
                           `(${BASE_WIDTH * 2 ** z} × ${BASE_HEIGHT * 2 ** z} pixels)`;
  $('view-a').textContent = `${r.amin} … ${r.amax}`;
  $('view-b').textContent = `${r.bmin} … ${r.bmax}`;
  updateDownload();
}

function showPointer(latlng) {
  const job = page.job;
  const z = page.map.getZoom();
  const scale = 2 ** z;
  const column = Math.floor(latlng.lng * scale);
  const row = Math.floor(-latlng.lat * scale);
  if (column < 0 || row < 0 || column >= BASE_WIDTH * scale || row >= BASE_HEIGHT * scale) {
    $('pointer').textContent = 'outside the picture';
    return;
  }
  // The point of the pixel under the pointer, as that pixel was computed.
  const p = pixelPoint(job, z, column, row);
  $('pointer').textContent = `${p.a}, ${p.b} (column ${column}, row ${row})`;
}

function updateDownload() {
  const link = $('download');
  const width = Number($('width').value);
  const height = Number($('height').value);
  const sizeOk = [width, height].every((n) => Number.isInteger(n) && n >= 1 && n <= 8192);
  if (!page.map || !sizeOk) {
    link.removeAttribute('href');
    return;
  }
  const r = visibleRectangle();
  const params = new URLSearchParams({
    width: String(width),
    height: String(height),
    amin: decimal(r.amin),
    amax: decimal(r.amax),
    bmin: decimal(r.bmin),
    bmax: decimal(r.bmax),
    ...colourOptions(),
  });
  link.href = `/download/${encodeURIComponent(page.job.name)}.png?${params.toString()}`;
}

async function saveView() {
  const button = $('save-view');
  const r = visibleRectangle();
  const body = {
    job: page.job.name,
    amin: decimal(r.amin),
    amax: decimal(r.amax),
    bmin: decimal(r.bmin),
    bmax: decimal(r.bmax),
  };
  button.disabled = true;
  $('saved').textContent = 'saving…';
  try {
    const response = await fetch('/api/views', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    if (response.status !== 201) {
      $('saved').textContent = `not saved: ${response.status} ${(await response.text()).trim()}`;
      return;
    }
    const answer = await response.json();
    $('saved').textContent = `saved as job ${answer.name} (${answer.file})`;
    $('saved').dataset.name = answer.name;
    await loadJobs(); // the new job belongs in the list
  } catch (error) {
    $('saved').textContent = `not saved: ${error.message}`;
  } finally {
    button.disabled = false;
  }
}

// ---- The list of jobs ----

function jobStatus(job) {
  if (job.complete) return 'complete';
  return `stopped at row ${job.scan_row}, column ${job.scan_column}`;
}

function jobItem(job) {
  const item = document.createElement('li');
  item.dataset.name = job.name;
  const button = document.createElement('button');
  button.type = 'button';
  button.addEventListener('click', () => {
    openJob(job, { job: job.name });
    $('explorer').scrollIntoView({ behavior: 'smooth' });
  });
  if (job.has_picture) {
    const thumb = document.createElement('img');
    thumb.src = `/thumbs/${encodeURIComponent(job.name)}.png`;
    thumb.alt = `picture of ${job.name}`;
    thumb.width = 160;
    thumb.height = 120;
    button.append(thumb);
  } else {
    const none = document.createElement('span');
    none.className = 'no-thumb';
    none.textContent = 'no picture yet';
    button.append(none);
  }
  const name = document.createElement('strong');
  name.textContent = job.name;
  const values = document.createElement('span');
  values.className = 'values';
  values.textContent = `a ${job.amin_value} … ${job.amax_value}, b ${job.bmin_value} … ` +
                       `${job.bmax_value}; ${job.sequence}, growth rate ` +
                       `${Number.parseFloat(job.growth_rate)}, ${job.iterations} iterations`;
  const status = document.createElement('span');
  status.className = job.complete ? 'status complete' : 'status';
  status.textContent = jobStatus(job);
  button.append(name, values, status);
  item.append(button);
  return item;
}

async function loadJobs() {
  const response = await fetch('/api/jobs', { cache: 'no-store' });
  if (!response.ok) throw new Error(`/api/jobs answered ${response.status}`);
  const answer = await response.json();
  page.jobs = answer.jobs;
  page.palettes = ['classic', ...answer.palettes.filter((p) => p !== 'classic')];

  const select = $('palette');
  const chosen = select.value;
  select.replaceChildren(...page.palettes.map((name) => new Option(name, name)));
  select.value = page.palettes.includes(chosen) ? chosen : 'classic';

  const list = $('jobs');
  list.replaceChildren(...page.jobs.map(jobItem));
  if (page.job) {
    for (const item of list.children) {
      item.classList.toggle('chosen', item.dataset.name === page.job.name);
    }
  }
  if (page.jobs.length === 0) say('No jobs in the served folder.');
}

// Opens the view the hash names, or the first job.
function applyHash() {
  const view = readHash();
  applyColourHash(view);
  const job = page.jobs.find((j) => j.name === view.job) || page.jobs[0];
  if (!job) return;
  if (view.job && job.name !== view.job) say(`There is no job "${view.job}".`);
  openJob(job, job.name === view.job ? view : { job: job.name });
}

function colourChanged() {
  updateColourControls();
  if (!$('range').checkValidity()) return; // wait for a range the server takes
  if (page.layer) {
    page.layer.redraw();
    writeHash();
    updateDownload();
  }
}

async function start() {
  for (const id of ['palette', 'equalize', 'background', 'range']) {
    $(id).addEventListener('change', colourChanged);
  }
  $('colours').addEventListener('submit', (event) => event.preventDefault());
  $('width').addEventListener('input', updateDownload);
  $('height').addEventListener('input', updateDownload);
  $('save-view').addEventListener('click', saveView);
  // Before Leaflet's own resize handler, which runs a frame later and then sees the new size.
  window.addEventListener('resize', () => {
    if (page.map) fitMap();
  });
  window.addEventListener('hashchange', applyHash);
  try {
    await loadJobs();
    applyHash();
  } catch (error) {
    say(`Cannot read the jobs: ${error.message}`);
  }
}

start();
