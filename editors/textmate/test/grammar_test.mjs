// node grammar_test.mjs GRAMMAR SAMPLE EXPECTED
// Tokenises SAMPLE with the TextMate grammar GRAMMAR as VS Code does
// (vscode-textmate with the Oniguruma expressions of vscode-oniguruma) and
// compares every token that has a scope of its own, one a line as
// "line:column text scopes", with EXPECTED. With --print instead of EXPECTED
// it prints them. Exits with 77 (skipped) when the npm packages are missing.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [grammarPath, samplePath, expectedPath] = process.argv.slice(2);
const require = createRequire(import.meta.url);
let textmate;
let oniguruma;
try {
  textmate = require('vscode-textmate');
  oniguruma = require('vscode-oniguruma');
} catch {
  console.log('SKIP: vscode-textmate and vscode-oniguruma are not installed ' +
              'in editors/textmate/test (tools/setup.sh installs them)');
  process.exit(77);
}

const wasm = readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset,
                                           wasm.byteOffset + wasm.byteLength));
const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  loadGrammar: async () =>
    textmate.parseRawGrammar(readFileSync(grammarPath, 'utf8'), grammarPath),
});
const grammar = await registry.loadGrammar('source.vasko');

const found = [];
let stack = textmate.INITIAL;
readFileSync(samplePath, 'utf8').replace(/\n$/, '').split('\n')
    .forEach((line, index) => {
      const result = grammar.tokenizeLine(line, stack);
      for (const token of result.tokens) {
        const scopes = token.scopes.slice(1);  // all are in source.vasko
        if (scopes.length === 0) continue;
        const text = line.slice(token.startIndex, token.endIndex);
        found.push(`${index + 1}:${token.startIndex + 1} ` +
                   `${JSON.stringify(text)} ${scopes.join(' ')}`);
      }
      stack = result.ruleStack;
    });

if (expectedPath === '--print') {
  console.log(found.join('\n'));
  process.exit(0);
}
const expected = readFileSync(expectedPath, 'utf8').replace(/\n$/, '').split('\n');
let failures = 0;
for (let i = 0; i < Math.max(expected.length, found.length); ++i) {
  if (expected[i] === found[i]) continue;
  console.log(`token ${i + 1}: expected ${expected[i] ?? '(none)'}`);
  console.log(`token ${i + 1}: found    ${found[i] ?? '(none)'}`);
  if (++failures === 10) break;
}
if (failures > 0) {
  console.log(`FAIL: the tokens of ${samplePath} differ from ${expectedPath}`);
  process.exit(1);
}
console.log(`textmate: ${found.length} tokens of ${samplePath} have the ` +
            'expected scopes');
