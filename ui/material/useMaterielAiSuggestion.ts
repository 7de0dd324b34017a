import { useCallback, useEffect, useState } from 'react';
import { getAiClient, hasAiKey, type MaterialSuggestion } from '../ai';
import { useTranslation } from '../app/i18n';
import { toast, useAction } from '../app/kit';
import { readPhotoForAi } from './aiSuggestion';

export interface MaterielAiSuggestionOptions {
  open: boolean;
  nom: string;
  photoPath: string | null;
  lang: string;
  /** Receives each answer; `fromPhoto` tells a photo answer (which may rename) from a name one. */
  apply: (answer: MaterialSuggestion, fromPhoto: boolean) => void;
}

export interface MaterielAiSuggestion {
  available: boolean;
  justification: string | null;
  running: boolean;
  suggestFromName: () => Promise<void>;
  suggestFromPhoto: () => Promise<void>;
}

/** The material dialog's AI suggestions: availability, the running request and its explanation. */
export function useMaterielAiSuggestion({ open, nom, photoPath, lang, apply }: MaterielAiSuggestionOptions): MaterielAiSuggestion {
  const { t } = useTranslation();
  const [available, setAvailable] = useState(false);
  const [justification, setJustification] = useState<string | null>(null);

  // Asked at each opening: the key may have been stored or removed since the last one.
  useEffect(() => {
    if (!open) return;
    let current = true;
    setJustification(null);
    setAvailable(false);
    hasAiKey()
      .then((has) => current && setAvailable(has))
      .catch((error: unknown) => {
        console.warn('[MaterielFormModal] AI key check failed:', error);
        if (current) setAvailable(false);
      });
    return () => {
      current = false;
    };
  }, [open]);

  const askAndApply = async (question: () => Promise<MaterialSuggestion>, fromPhoto: boolean) => {
    setJustification(null);
    const answer = await question();
    apply(answer, fromPhoto);
    setJustification(answer.justification || null);
  };
  // A name question and a photo question fail under their own console lines, with the same toast.
  const failure = {
    errorKey: 'materiel.form.ai.error',
    errorValues: (error: unknown) => ({ msg: error instanceof Error ? error.message : String(error) }),
  };
  const [askFromName, askingFromName] = useAction({ tag: 'MaterielFormModal suggestion', ...failure }, askAndApply);
  const [askFromPhoto, askingFromPhoto] = useAction({ tag: 'MaterielFormModal photo suggestion', ...failure }, askAndApply);

  const suggestFromName = useCallback(async () => {
    if (nom.trim() === '') {
      toast.error(t('materiel.form.ai.name.required'));
      return;
    }
    await askFromName(() => getAiClient().suggestMateriel(nom, lang), false);
  }, [nom, lang, askFromName, t]);

  const suggestFromPhoto = useCallback(async () => {
    if (!photoPath) {
      toast.error(t('materiel.form.ai.photo.required'));
      return;
    }
    await askFromPhoto(
      async () => {
        const photo = await readPhotoForAi(photoPath);
        return getAiClient().suggestMaterielFromPhoto(photo.base64, photo.mimeType, lang);
      },
      true,
    );
  }, [photoPath, lang, askFromPhoto, t]);

  return { available, justification, running: askingFromName || askingFromPhoto, suggestFromName, suggestFromPhoto };
}
