#!/bin/sh
# Checks the editor extension's package: it unzips, and its package.json has
# what the editor requires to install it (name, publisher, engines.vscode,
# contributes) and names files that are in the package.
set -eu
vsix=${1:?usage: check-vsix.sh FILE.vsix}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
unzip -q "$vsix" -d "$dir"
node - "$dir/extension" <<'JS'
const fs = require('fs');
const path = require('path');
const root = process.argv[2];
const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
const problems = [];
for (const field of ['name', 'publisher', 'version'])
  if (typeof manifest[field] !== 'string' || manifest[field] === '') problems.push(`no ${field}`);
if (!/^[a-z0-9][a-z0-9-]*$/.test(manifest.name || '')) problems.push(`name '${manifest.name}' is not lower-case`);
if (!manifest.engines || typeof manifest.engines.vscode !== 'string') problems.push('no engines.vscode');
const c = manifest.contributes;
if (!c || typeof c !== 'object') problems.push('no contributes');
const files = [manifest.main];
for (const l of (c && c.languages) || []) files.push(l.configuration);
for (const g of (c && c.grammars) || []) files.push(g.path);
for (const f of files.filter(Boolean))
  if (!fs.existsSync(path.join(root, f))) problems.push(`${f} is not in the package`);
if (!((c && c.debuggers) || []).some((d) => d.type === 'orvale')) problems.push('no debugger of type orvale');
if (!((c && c.languages) || []).some((l) => l.id === 'orvale-basic')) problems.push('no language orvale-basic');
if (problems.length) {
  console.error('vsix check failed: ' + problems.join('; '));
  process.exit(1);
}
console.log(`vsix check passed: ${manifest.publisher}.${manifest.name} ${manifest.version}`);
JS
