// The round-trip test's peer reader: reads a stylesheet and the text Velorin
// saved for it with postcss and names what postcss reads from the first that
// it does not read from the second (each read by postcss, or by its tolerant
// reader when postcss refuses it). Each declaration, rule, at-rule and
// comment counts, a declaration with the at-rules around it and the selector
// it applies to (nesting resolved), so that a declaration moved to another
// rule or swallowed by a comment or a string is missing too; an at-rule with
// a block counts once, and an @media block that holds no rule not at all.
// Whitespace runs
// count as one space; the saved text may hold more than the input (a rule
// "& { … }" that keeps declarations after a nested rule in place, a comment
// taken out of a selector).
//
// Usage: node postcss-peer.mjs --modules DIR
//   DIR holds node_modules with postcss. Reads one request per line on
//   stdin, {"input": PATH, "saved": PATH}, and answers each with one line,
//   {"missing": [ITEM…]} or {"error": TEXT}.

import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

const modulesIndex = process.argv.indexOf('--modules');
if (modulesIndex < 0 || !process.argv[modulesIndex + 1]) {
    console.error('usage: node postcss-peer.mjs --modules DIR');
    process.exit(2);
}
const require = createRequire(path.join(path.resolve(process.argv[modulesIndex + 1]), 'package.json'));
const postcss = require('postcss');
// Text that postcss refuses (a statement that forms no rule, a "}" that closes
// nothing, a bracket left open) is read by its tolerant reader, which skips
// what a browser skips; Velorin keeps such text as written.
let safeParse = null;
try {
    safeParse = require('postcss-safe-parser');
} catch {
    safeParse = null;
}

// The root, and whether postcss refused the text.
function parseTolerantly(css, file) {
    try {
        return { root: postcss.parse(css, { from: file }), refused: false };
    } catch (error) {
        if (!safeParse || error.name !== 'CssSyntaxError')
            throw error;
        return { root: safeParse(css, { from: file }), refused: true };
    }
}

// Beyond this many selectors for one rule, or this many characters, nested
// selectors are named by their chain of written selectors instead.
const MaxExpandedParts = 64;
const MaxResolvedLength = 100000;

function normalized(text) {
    return text.replace(/[ \t\r\n\f]+/g, ' ').trim();
}

// Calls visit(index, character) for each character outside strings and
// after no backslash, with the depth of parentheses and brackets.
function scan(text, visit) {
    let depth = 0;
    let quote = null;
    for (let i = 0; i < text.length; ++i) {
        const c = text[i];
        if (c === '\\') {
            ++i;
            continue;
        }
        if (quote) {
            if (c === quote)
                quote = null;
            continue;
        }
        if (c === '"' || c === "'")
            quote = c;
        else if (c === '(' || c === '[')
            ++depth;
        else if ((c === ')' || c === ']') && depth > 0)
            --depth;
        visit(i, c, depth);
    }
}

function splitList(selector) {
    const parts = [];
    let from = 0;
    scan(selector, (i, c, depth) => {
        if (c === ',' && depth === 0) {
            parts.push(selector.slice(from, i).trim());
            from = i + 1;
        }
    });
    parts.push(selector.slice(from).trim());
    return parts;
}

function ampersandsOf(part) {
    const positions = [];
    scan(part, (i, c) => {
        if (c === '&')
            positions.push(i);
    });
    return positions;
}

// A rule's selector context: its resolved selectors, or a key naming the
// chain of selectors written when resolving would go too far.
function resolve(selector, parent) {
    const parts = splitList(normalized(selector));
    if (!parent)
        return { parts };
    if (parent.chain !== undefined)
        return { chain: `${parent.chain} > ${parts.join(', ')}` };
    let parents = parent.parts;
    const withAmpersands = parts.map(part => ({ part, positions: ampersandsOf(part) }));
    const combinations = withAmpersands.reduce(
        (total, { positions }) => total + parents.length ** Math.max(1, positions.length), 0);
    if (parents.length > 1 && combinations > MaxExpandedParts)
        parents = [`:is(${parents.join(', ')})`];
    const out = [];
    let length = 0;
    for (const { part, positions } of withAmpersands) {
        if (positions.length === 0) {
            for (const p of parents)
                out.push(normalized(`${p} ${part}`));
        } else {
            const choice = new Array(positions.length).fill(0);
            for (;;) {
                let text = '';
                let from = 0;
                positions.forEach((position, k) => {
                    text += part.slice(from, position) + parents[choice[k]];
                    from = position + 1;
                });
                text += part.slice(from);
                out.push(normalized(text));
                length += text.length;
                if (length > MaxResolvedLength)
                    return { chain: `${parent.parts.join(', ')} > ${parts.join(', ')}` };
                let k = positions.length - 1;
                while (k >= 0 && ++choice[k] === parents.length)
                    choice[k--] = 0;
                if (k < 0)
                    break;
            }
        }
    }
    return { parts: out };
}

function selectorKey(context) {
    if (!context)
        return '';
    return context.chain !== undefined ? `⟨${context.chain}⟩` : context.parts.join(', ');
}

function itemsOf(file) {
    const { root, refused } = parseTolerantly(readFileSync(file, 'utf8'), file);
    const items = new Map();
    items.refused = refused;
    const add = item => items.set(item, (items.get(item) || 0) + 1);
    const walk = (container, conditions, selector) => {
        container.each(node => {
            const where = `${conditions.join(' ; ')} | ${selectorKey(selector)}`;
            switch (node.type) {
            case 'comment':
                add(`comment ${normalized(node.text)}`);
                break;
            case 'decl':
                add(`decl ${where} | ${node.prop}: ${normalized(node.value)}${node.important ? ' !important' : ''}`);
                break;
            case 'rule': {
                const resolved = resolve(node.selector, selector);
                add(`rule ${conditions.join(' ; ')} | ${selectorKey(resolved)}`);
                walk(node, conditions, resolved);
                break;
            }
            case 'atrule': {
                const atRule = `@${node.name} ${normalized(node.params)}`;
                // Velorin keeps rules with their media condition, not @media
                // blocks: one that holds no rule keeps nothing to write back.
                const holdsNothing = node.nodes && node.nodes.every(child => child.type === 'comment');
                if (node.name.toLowerCase() === 'media' && holdsNothing) {
                    walk(node, conditions, selector);
                    break;
                }
                // Blocks of one condition that follow each other may be
                // written as one: a block counts once, what is in it each time.
                if (node.nodes)
                    items.set(`atrule ${where} | ${atRule} { }`, 1);
                else
                    add(`atrule ${where} | ${atRule}`);
                if (node.nodes)
                    walk(node, [...conditions, atRule], selector);
                break;
            }
            }
        });
    };
    walk(root, [], null);
    return items;
}

function missingItems(input, saved) {
    const before = itemsOf(input);
    let after;
    try {
        after = itemsOf(saved);
    } catch (error) {
        throw new Error(`the saved text: ${error.message}`);
    }
    const missing = [];
    for (const [item, count] of before) {
        // Where postcss refuses the input, the declarations its tolerant
        // reader recovers from the broken part (a bracket left open that
        // swallows the braces after it, a selector cut off by the end read
        // as a declaration) follow no rule of CSS; Velorin closes what is
        // open where its text ends. Its rules, at-rules and comments count.
        if (before.refused && item.startsWith('decl '))
            continue;
        const found = after.get(item) || 0;
        if (found < count)
            missing.push(count - found > 1 ? `${item} (${count - found} times)` : item);
    }
    return missing;
}

const lines = readline.createInterface({ input: process.stdin, terminal: false });
lines.on('line', line => {
    let answer;
    try {
        const request = JSON.parse(line);
        answer = { missing: missingItems(request.input, request.saved) };
    } catch (error) {
        answer = { error: String(error.message || error) };
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
});
