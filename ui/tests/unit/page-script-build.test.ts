// The page script the program embeds is checked in (desktop/webview/bridge/bridge_script.generated.js)
// so that a build without the web UI needs no npm: it must be what its TypeScript builds to now.
import { readFileSync } from 'node:fs';
import { fileURLToPath, URL } from 'node:url';
import { build, type Rolldown } from 'vite';
import { expect, test } from 'vitest';
import { pageScriptFile } from '../../vite.page-script.config';

test('the checked-in page script is what its source builds to', async () => {
  const result = await build({
    configFile: fileURLToPath(new URL('../../vite.page-script.config.ts', import.meta.url)),
    build: { write: false },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as Rolldown.RolldownOutput[];
  const chunks = outputs.flatMap((output) => output.output).filter((file) => file.type === 'chunk');
  expect(chunks.map((chunk) => chunk.fileName)).toEqual(['bridge_script.generated.js']);
  expect(
    readFileSync(pageScriptFile, 'utf8') === chunks[0]!.code,
    `${pageScriptFile} is not what ui/src/bridge/page-script builds to: write it again with ` +
      '`npm run build:page-script` in ui/ and commit it with the change',
  ).toBe(true);
});
