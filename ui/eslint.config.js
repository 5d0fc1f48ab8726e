// Lint of the web UI: TypeScript's recommended rules, the rules of React hooks, and the layers of
// src/ (bridge → logic → store → screens): a lower layer never imports a higher one.
import js from '@eslint/js';
import boundaries from 'eslint-plugin-boundaries';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

/**
 * The layers, lowest first, and the layers each may import. `lib` holds helpers shared by every
 * layer above the bridge; `theme` is the page's second store. Every other folder of src/ is a screen
 * (or the screens' shared parts) and may import anything.
 */
const layers = [
  { type: 'bridge', pattern: 'src/bridge', allow: [] },
  { type: 'lib', pattern: 'src/lib', allow: ['bridge'] },
  { type: 'logic', pattern: 'src/logic', allow: ['bridge', 'lib'] },
  { type: 'store', pattern: 'src/store', allow: ['bridge', 'lib', 'logic'] },
  { type: 'theme', pattern: 'src/theme', allow: ['lib'] },
  { type: 'screens', pattern: 'src/*', allow: ['bridge', 'lib', 'logic', 'store', 'theme'] },
];

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx,js,mjs}'],
    languageOptions: {
      ecmaVersion: 2022,
      globals: { ...globals.browser, ...globals.node },
    },
    rules: {
      // Names starting with "_" are the ones a signature needs but the body does not use.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none' }],
    },
  },
  {
    // The React code; the tests' and benchmarks' "use…" functions are suite set-ups, not hooks.
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { boundaries },
    settings: {
      'boundaries/elements': layers.map(({ type, pattern }) => ({ type, pattern })),
      'import/resolver': { typescript: { project: './tsconfig.app.json' } },
    },
    rules: {
      'boundaries/dependencies': [
        'error',
        {
          default: 'allow',
          policies: layers
            .map(({ type, allow }) => ({ type, higher: layers.map((l) => l.type).filter((t) => t !== type && !allow.includes(t)) }))
            .filter(({ higher }) => higher.length > 0)
            .map(({ type, higher }) => ({
              from: { element: { type } },
              disallow: { to: { element: { types: higher } } },
              message: `${type} may not import {{ to.element.types.[0] }}: a lower layer never imports a higher one`,
            })),
        },
      ],
    },
  },
);
