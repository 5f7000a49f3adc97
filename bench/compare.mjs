// The npm side of bench/peer-compare: parses and regenerates each stylesheet
// with three CSS toolchains, takes the best of N runs of each, and prints one
// Markdown table with Velorin's figures (read from velorin_roundtrip --tsv)
// beside them.
//
// Usage: node --expose-gc compare.mjs --modules DIR --velorin TSV [--repeat N] [--timeout S] FILE...
//   DIR holds node_modules with lightningcss, css-tree and postcss.
//
// Each toolchain measures each file in a process of its own (a fresh heap,
// and a bound on time): it stops repeating once its runs have taken 10 s,
// and a measurement that takes longer than S seconds (default 60) is
// stopped and shown as "> S s". The table says how many runs a row's best
// came from when that is fewer than N.
//
// Each toolchain gets the input it takes, prepared before timing: a Buffer of
// the file's bytes for lightningcss, a string for the others. A run is
//   lightningcss: transform({ code, minify: false, errorRecovery: true })
//   css-tree:     generate(parse(text))
//   postcss:      parse(text).toString()
// Garbage from earlier runs is collected outside the timed part when node is
// started with --expose-gc. MB/s counts the file's bytes, 1 MB = 10^6 bytes.

import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const RepeatBudgetSeconds = 10;

function parseArguments(argv) {
    const options = { modules: null, velorin: null, repeat: 10, timeout: 60, measure: null, files: [] };
    for (let i = 0; i < argv.length; ++i) {
        const argument = argv[i];
        if (argument === '--modules')
            options.modules = argv[++i];
        else if (argument === '--velorin')
            options.velorin = argv[++i];
        else if (argument === '--repeat')
            options.repeat = Number(argv[++i]);
        else if (argument === '--timeout')
            options.timeout = Number(argv[++i]);
        else if (argument === '--measure') // internal: one toolchain on one file
            options.measure = argv[++i];
        else
            options.files.push(argument);
    }
    if (!options.modules || !(options.velorin || options.measure) || !(options.repeat > 0)
        || !(options.timeout > 0) || options.files.length === 0) {
        console.error('usage: node --expose-gc compare.mjs --modules DIR --velorin TSV [--repeat N] [--timeout S] FILE...');
        process.exit(2);
    }
    return options;
}

function loadToolchains(modulesDirectory) {
    const require = createRequire(path.join(path.resolve(modulesDirectory), 'package.json'));
    const lightningcss = require('lightningcss');
    const csstree = require('css-tree');
    const postcss = require('postcss');
    // Not require('<name>/package.json'): a package's exports may hide it.
    const version = (name) =>
        JSON.parse(readFileSync(path.join(modulesDirectory, 'node_modules', name, 'package.json'), 'utf8')).version;
    return [
        {
            name: 'lightningcss',
            version: version('lightningcss'),
            prepare: (bytes, filename) => ({ filename, code: bytes, minify: false, errorRecovery: true }),
            run: (input) => lightningcss.transform(input).code.length,
        },
        {
            name: 'css-tree',
            version: version('css-tree'),
            prepare: (bytes) => bytes.toString('utf8'),
            run: (text) => csstree.generate(csstree.parse(text)).length,
        },
        {
            name: 'postcss',
            version: version('postcss'),
            prepare: (bytes) => bytes.toString('utf8'),
            run: (text) => postcss.parse(text).toString().length,
        },
    ];
}

// Best time of up to repeat runs in seconds and the number of runs, or the
// error's first line.
function bestTime(toolchain, input, repeat) {
    let best = Infinity;
    let total = 0;
    let runs = 0;
    while (runs < repeat && total < RepeatBudgetSeconds) {
        if (globalThis.gc)
            globalThis.gc();
        const start = process.hrtime.bigint();
        try {
            toolchain.run(input);
        } catch (error) {
            return { error: String(error.message ?? error).split('\n')[0] };
        }
        const seconds = Number(process.hrtime.bigint() - start) / 1e9;
        best = Math.min(best, seconds);
        total += seconds;
        ++runs;
    }
    return { seconds: best, runs };
}

// Runs this script with --measure in a child process, bounded by the timeout.
function measureInChild(options, toolchain, file) {
    const child = spawnSync(process.execPath, [
        '--expose-gc', fileURLToPath(import.meta.url), '--measure', toolchain.name, '--modules', options.modules,
        '--repeat', String(options.repeat), file,
    ], { encoding: 'utf8', timeout: options.timeout * 1000, maxBuffer: 1 << 20 });
    if (child.error && child.error.code === 'ETIMEDOUT')
        return { timedOut: true };
    try {
        return JSON.parse(child.stdout);
    } catch {
        return { error: (child.stderr || String(child.error) || 'no result').trim().split('\n')[0] };
    }
}

function readVelorin(tsvPath) {
    const results = new Map();
    for (const line of readFileSync(tsvPath, 'utf8').split('\n')) {
        if (!line)
            continue;
        const [file, bytes, total, parse, generate, modelBytes] = line.split('\t');
        results.set(path.resolve(file), {
            bytes: Number(bytes),
            seconds: Number(total),
            parse: Number(parse),
            generate: Number(generate),
            modelBytes: Number(modelBytes),
        });
    }
    return results;
}

// "bootstrap/bootstrap.min.css" for a file of an npm package, else the name.
function label(file) {
    const parts = path.resolve(file).split(path.sep);
    const modules = parts.lastIndexOf('node_modules');
    if (modules < 0 || modules + 1 >= parts.length)
        return path.basename(file);
    const scoped = parts[modules + 1].startsWith('@');
    const packageName = parts[modules + (scoped ? 2 : 1)];
    return `${packageName}/${path.basename(file)}`;
}

function formatSize(bytes) {
    if (bytes >= 1024 * 1024)
        return `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;
    return `${(bytes / 1024).toFixed(1)} KiB`;
}

function formatTime(seconds) {
    const ms = seconds * 1e3;
    return ms >= 100 ? ms.toFixed(0) : ms >= 10 ? ms.toFixed(1) : ms.toFixed(2);
}

function formatRate(bytes, seconds) {
    return (bytes / 1e6 / seconds).toFixed(1);
}

const options = parseArguments(process.argv.slice(2));
const toolchains = loadToolchains(options.modules);
if (options.measure) {
    const toolchain = toolchains.find((t) => t.name === options.measure);
    const file = options.files[0];
    const bytes = readFileSync(file);
    console.log(JSON.stringify(bestTime(toolchain, toolchain.prepare(bytes, path.basename(file)), options.repeat)));
    process.exit(0);
}
const velorin = readVelorin(options.velorin);

const header = ['file', 'size', 'Velorin ms', 'MB/s'];
for (const toolchain of toolchains)
    header.push(`${toolchain.name} ms`, 'MB/s');
header.push('Velorin ÷ fastest', 'model memory');
const rows = [];
for (const file of options.files) {
    const bytes = readFileSync(file);
    const ours = velorin.get(path.resolve(file));
    const row = [label(file), formatSize(bytes.length)];
    if (ours)
        row.push(formatTime(ours.seconds), formatRate(bytes.length, ours.seconds));
    else
        row.push('–', '–');
    let fastest = Infinity;
    for (const toolchain of toolchains) {
        const result = measureInChild(options, toolchain, file);
        if (result.timedOut) {
            row.push(`> ${options.timeout} s`, `< ${formatRate(bytes.length, options.timeout)}`);
            continue;
        }
        if (result.error) {
            console.error(`${toolchain.name} failed on ${file}: ${result.error}`);
            row.push('error', '–');
            continue;
        }
        fastest = Math.min(fastest, result.seconds);
        const runs = result.runs < options.repeat ? ` (${result.runs} runs)` : '';
        row.push(formatTime(result.seconds) + runs, formatRate(bytes.length, result.seconds));
    }
    row.push(ours && fastest < Infinity ? `${(fastest / ours.seconds).toFixed(2)}×` : '–');
    row.push(ours && ours.modelBytes >= 0 ? `${(ours.modelBytes / bytes.length).toFixed(1)}×` : '–');
    rows.push(row);
}

const versions = toolchains.map((toolchain) => `${toolchain.name} ${toolchain.version}`).join(', ');
console.log(`Best of ${options.repeat} runs unless noted; node ${process.version}; ${versions}.`);
console.log('');
console.log(`| ${header.join(' | ')} |`);
console.log(`|${header.map((_, i) => (i < 2 ? ' --- ' : ' ---: ')).join('|')}|`);
for (const row of rows)
    console.log(`| ${row.join(' | ')} |`);
