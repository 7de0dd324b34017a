// Settings section of the user's AI key: save, test, replace and remove it. The key only decides
// whether the AI suggestions are offered; the access test uses the service's access token.
import { CircleCheck, KeyRound, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Card, ConfirmDialog, SectionHeader, toast, useAction, useLoad } from '../app/kit';
import { clearAiKey, hasAiKey, setAiKey, testAiConnection } from './aiKey';
import { ApiKeyInput } from './ApiKeyInput';

const API_KEY_PAGE = 'https://aistudio.google.com/app/apikey';
const DEFAULT_MODEL = 'gemini-2.0-flash';
// Google AI Studio keys begin with these four characters.
const NEW_KEY_PLACEHOLDER = 'AIza\u2026';

type KeyState = 'unknown' | 'stored' | 'absent';

export function ApiKeySection() {
  const { t } = useTranslation();
  const [draft, setDraft] = useState('');
  const [confirmOpen, setConfirmOpen] = useState(false);

  // A failed read leaves the section loading, with the failure told: there is nothing trustworthy to show.
  const keyLoad = useLoad(async (): Promise<KeyState> => ((await hasAiKey()) ? 'stored' : 'absent'), [], {
    tag: 'ApiKeySection key state',
    errorKey: 'reglages.ia.key_state_error',
  });
  const keyState = keyLoad.value ?? 'unknown';
  const refreshKeyState = keyLoad.reload;

  const [runSave, saving] = useAction(
    { tag: 'ApiKeySection save', errorKey: 'reglages.ia.save.error', successKey: 'reglages.ia.save.success' },
    async (key: string) => {
      await setAiKey(key);
      setDraft('');
      await refreshKeyState();
    },
  );
  const [test, testing] = useAction(
    {
      tag: 'ApiKeySection test',
      errorKey: 'reglages.ia.test.error',
      errorValues: (e) => ({ msg: e instanceof Error ? e.message : String(e) }),
      successKey: 'reglages.ia.test.success',
    },
    testAiConnection,
  );
  const [runRemove] = useAction(
    { tag: 'ApiKeySection clear', errorKey: 'reglages.ia.clear.error', successKey: 'reglages.ia.clear.success' },
    async () => {
      await clearAiKey();
      await refreshKeyState();
    },
  );

  const save = async () => {
    const key = draft.trim();
    if (key === '') {
      toast.error(t('reglages.ia.save.missing_key'));
      return;
    }
    await runSave(key);
  };

  const remove = async () => {
    await runRemove();
    setConfirmOpen(false);
  };

  return (
    <div className="flex flex-col gap-6">
      <SectionHeader title={t('reglages.ia.title')} description={t('reglages.ia.description')}>
        <p className="text-sm text-muted-foreground">
          {t('reglages.ia.get_key_intro')}{' '}
          <a href={API_KEY_PAGE} target="_blank" rel="noopener noreferrer" className="font-medium text-primary underline">
            {API_KEY_PAGE.replace(/^https:\/\//, '')}
          </a>{' '}
          {t('reglages.ia.get_key_suffix')} <code className="rounded bg-muted px-1">{DEFAULT_MODEL}</code>{' '}
          {t('reglages.ia.get_key_model_info')}
        </p>
      </SectionHeader>

      <Card className="flex flex-col gap-4">
        {keyState === 'unknown' && <p className="text-base text-muted-foreground">{t('reglages.ia.loading')}</p>}

        {keyState === 'stored' && (
          <>
            <div className="flex items-center gap-3 rounded-2xl border border-success/40 bg-success/10 p-4">
              <CircleCheck aria-hidden="true" className="size-6 shrink-0 text-success" />
              <p className="text-base">{t('reglages.ia.key_configured')}</p>
            </div>
            <div className="flex flex-wrap items-center gap-3">
              <Button variant="secondary" loading={testing} onClick={() => void test()}>
                {t('reglages.ia.test_connection')}
              </Button>
              <Button variant="ghost" icon={<Trash2 aria-hidden="true" className="size-5" />} onClick={() => setConfirmOpen(true)}>
                {t('reglages.ia.remove_key')}
              </Button>
            </div>
            <details className="rounded-2xl border p-4">
              <summary className="cursor-pointer font-medium">{t('reglages.ia.replace_key_summary')}</summary>
              <div className="mt-4 flex flex-col gap-3">
                <ApiKeyInput value={draft} onChange={setDraft} placeholder={t('reglages.ia.replace_key_placeholder')} />
                <div>
                  <Button loading={saving} onClick={save}>
                    {t('reglages.ia.replace_btn')}
                  </Button>
                </div>
              </div>
            </details>
          </>
        )}

        {keyState === 'absent' && (
          <>
            <ApiKeyInput value={draft} onChange={setDraft} placeholder={NEW_KEY_PLACEHOLDER} />
            <div>
              <Button
                icon={<KeyRound aria-hidden="true" className="size-5" />}
                loading={saving}
                disabled={draft.trim() === ''}
                onClick={save}
              >
                {t('reglages.ia.save_key_btn')}
              </Button>
            </div>
          </>
        )}
      </Card>

      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        title={t('reglages.ia.confirm_remove_title')}
        description={t('reglages.ia.confirm_remove_description')}
        confirmLabel={t('reglages.ia.confirm_remove_confirm')}
        cancelLabel={t('reglages.common.cancel')}
        tone="danger"
        onConfirm={remove}
      />
    </div>
  );
}
