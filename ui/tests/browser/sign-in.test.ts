// The sign-in screen: the form's start, what a sign-in sends, a refusal's shaking box and success.
import { describe, expect, it } from 'vitest';
import { FakeBackend } from './harness/fake-backend';
import { signedOutFixture } from './harness/fixture';
import { useBrowserSuite } from './harness/session';

const suite = useBrowserSuite();
const REFUSED = 'The server refused the user name or password';

describe('sign-in screen', () => {
  it('enables "Connect" once all three fields are filled and sends them exactly as typed', async () => {
    const backend = new FakeBackend(signedOutFixture());
    const { page } = await suite.open({ backend });
    const screen = page.locator('[data-frame="sign-in"]');
    await screen.getByRole('heading', { name: 'Welcome to Quorvel' }).waitFor();
    await screen.getByText('Connect to your Baikal server to get started.').waitFor();
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('server');
    expect(await screen.getByText('Your password is stored securely in the system keyring.').count()).toBe(1);
    const connect = screen.getByRole('button', { name: 'Connect' });
    expect(await connect.isDisabled()).toBe(true);
    await page.locator('#server').fill(' dav.example.org ');
    await page.locator('#username').fill('alice ');
    expect(await connect.isDisabled()).toBe(true);
    await page.locator('#password').fill('s3cret');
    expect(await connect.isEnabled()).toBe(true);
    expect(await screen.getByRole('switch').count()).toBe(0);

    await connect.click();
    await page.locator('[data-frame="layout"]').waitFor();
    expect(backend.callsOf('connect').map((c) => c.args)).toEqual([
      { args: { serverUrl: ' dav.example.org ', username: 'alice ', password: 's3cret', acceptInvalidCerts: false } },
    ]);
  });

  it('shows a refusal in a box that shakes again for the same text; the fields keep what was typed', async () => {
    const backend = new FakeBackend(signedOutFixture());
    backend.failNext('connect', REFUSED).failNext('connect', REFUSED);
    const { page } = await suite.open({ backend });
    await page.locator('#server').fill('https://dav.example.org');
    await page.locator('#username').fill('alice');
    await page.locator('#password').fill('wrong');
    const connect = page.getByRole('button', { name: 'Connect' });
    await connect.click();
    const box = page.locator('[data-slot="sign-in-error"]');
    await box.filter({ hasText: REFUSED }).waitFor();
    expect(await box.getAttribute('data-attempt')).toBe('1');
    const first = await box.elementHandle();
    await expect.poll(() => connect.isEnabled()).toBe(true);

    await page.locator('#password').press('Enter');
    await expect.poll(() => box.getAttribute('data-attempt')).toBe('2');
    expect(await first!.evaluate((el) => el.isConnected)).toBe(false);
    expect(await box.innerText()).toBe(REFUSED);
    expect(await page.locator('#username').inputValue()).toBe('alice');
    expect(await connect.isEnabled()).toBe(true);
    expect(backend.callsOf('connect')).toHaveLength(2);
  });
});
