// ESLint for the page, its tests, tools and benchmarks. The style rules state the style the
// code is written in; the launcher's C++ has its own .clang-format.
import js from '@eslint/js';
import globals from 'globals';

// Browser names that read like ordinary words in test code (open, name, status …): a test
// that uses one by mistake must fail the lint, not reach the window's member.
const CONFUSING = ['addEventListener', 'blur', 'close', 'closed', 'confirm', 'event', 'find', 'focus', 'frames',
  'history', 'length', 'location', 'name', 'open', 'opener', 'parent', 'print', 'removeEventListener', 'screen',
  'scroll', 'self', 'status', 'stop', 'top'];
const browserAndNode = { ...globals.browser, ...globals.node };
for (const name of CONFUSING) delete browserAndNode[name];

export default [
  { ignores: ['build/', 'web/', 'dist/', 'out/', 'node_modules/', 'launcher/'] },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: globals.node },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
      'no-var': 'error',
      'no-new-func': 'error',
      'prefer-const': ['error', { destructuring: 'all' }],
      eqeqeq: ['error', 'always'],
      curly: ['error', 'multi-line'],
      'object-shorthand': ['error', 'properties'],
      indent: ['error', 2, { SwitchCase: 1, flatTernaryExpressions: true, ignoredNodes: ['TemplateLiteral *'] }],
      quotes: ['error', 'single', { avoidEscape: true, allowTemplateLiterals: true }],
      semi: ['error', 'always'],
      'comma-dangle': ['error', 'always-multiline'],
      'arrow-parens': ['error', 'always'],
      'no-trailing-spaces': 'error',
      'eol-last': 'error',
      'keyword-spacing': 'error',
      'space-before-blocks': 'error',
      'object-curly-spacing': ['error', 'always'],
    },
  },
  // The page runs in the browser; its service worker in a worker scope.
  { files: ['client/src/**/*.js'], languageOptions: { globals: globals.browser } },
  { files: ['client/src/shell/sw.js'], languageOptions: { globals: globals.serviceworker } },
  // Tests, benchmarks and tools hand functions to the page (page.evaluate), which run there.
  { files: ['client/test/e2e/**', 'client/tools/**', 'bench/**'], languageOptions: { globals: browserAndNode } },
];
